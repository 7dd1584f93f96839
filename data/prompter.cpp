/*
 * Keeps the installed Prompter in one static slot, which holds a ConsolePrompter until
 * installPrompter swaps in another.
 */
#include "prompter.h"
#include <cstdio>

namespace {
std::unique_ptr<Prompter> &slot()
{
    static std::unique_ptr<Prompter> p = std::make_unique<ConsolePrompter>();
    return p;
}
}

Prompter &prompter() { return *slot(); }

std::unique_ptr<Prompter> installPrompter(std::unique_ptr<Prompter> p)
{
    std::unique_ptr<Prompter> old = std::move(slot());
    slot() = std::move(p);
    return old;
}

Prompter::Button ConsolePrompter::message(const Message &m)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(m.text));
    if (m.defaultButton != NoButton) return m.defaultButton;
    // With no default button, the first of Ok, Yes, No and Cancel among the box's buttons is the
    // answer; if none of them is offered, the answer is Ok.
    for (Button b : {Ok, Yes, No, Cancel})
        if (m.buttons & b) return b;
    return Ok;
}
