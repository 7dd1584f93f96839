#pragma once
// Registers the window factories and bill kinds of the documents folder.
void registerDocumentWindows();
