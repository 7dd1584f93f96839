// QtPrompter: the dialogs it would show, built without running them.
#include "qtprompter.h"
#include "session.h"
#include "testmain.h"
#include "tfrm.h"
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

// Registers the prompter enums so they can be used as QTest data columns.
Q_DECLARE_METATYPE(Prompter::Icon)
Q_DECLARE_METATYPE(Prompter::Button)

namespace test_qtprompter {


class TestQtPrompter : public QObject {
    Q_OBJECT

private slots:
    // Expected mappings: Error becomes QMessageBox::Critical. With NoButton as default, the first
    // answer (Yes or Ok) is the default. The escape button is Cancel when present, otherwise No,
    // otherwise the lone Ok. A requested default that is not among the buttons falls back to
    // Cancel in this case.
    void messageBox_data()
    {
        QTest::addColumn<Prompter::Icon>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<Prompter::Button>("def");
        QTest::addColumn<QMessageBox::Icon>("boxIcon");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("escapeText");
        QTest::newRow("information ok") << Prompter::Icon::Information << int(Prompter::Ok) << Prompter::NoButton
                                        << QMessageBox::Information << QStringList({"确定"}) << "确定" << "确定";
        QTest::newRow("question yes no, no default")
            << Prompter::Icon::Question << int(Prompter::Yes | Prompter::No) << Prompter::No << QMessageBox::Question
            << QStringList({"是(&Y)", "否(&N)"}) << "否(&N)" << "否(&N)";
        QTest::newRow("error yes no, first default")
            << Prompter::Icon::Error << int(Prompter::Yes | Prompter::No) << Prompter::NoButton << QMessageBox::Critical
            << QStringList({"是(&Y)", "否(&N)"}) << "是(&Y)" << "否(&N)";
        QTest::newRow("warning ok cancel")
            << Prompter::Icon::Warning << int(Prompter::Ok | Prompter::Cancel) << Prompter::Cancel << QMessageBox::Warning
            << QStringList({"确定", "取消"}) << "取消" << "取消";
        QTest::newRow("no icon, three answers")
            << Prompter::Icon::None << int(Prompter::Yes | Prompter::No | Prompter::Cancel) << Prompter::Yes
            << QMessageBox::NoIcon << QStringList({"是(&Y)", "否(&N)", "取消"}) << "是(&Y)" << "取消";
        QTest::newRow("default not among buttons")
            << Prompter::Icon::Information << int(Prompter::Retry | Prompter::Cancel) << Prompter::Yes
            << QMessageBox::Information << QStringList({"取消", "重试(&R)"}) << "取消" << "取消";
    }
    // Builds the box without showing it. Button texts are compared after sorting, so only the set
    // of buttons is checked, not their order.
    void messageBox()
    {
        QFETCH(Prompter::Icon, icon);
        QFETCH(int, buttons);
        QFETCH(Prompter::Button, def);
        QFETCH(QMessageBox::Icon, boxIcon);
        QFETCH(QStringList, texts);
        QFETCH(QString, defaultText);
        QFETCH(QString, escapeText);
        auto box = QtPrompter::createMessageBox({QStringLiteral("您确实要删除吗？"), QStringLiteral("Zorvan软件提示"),
                                                 icon, buttons, def});
        QCOMPARE(box->windowTitle(), QStringLiteral("Zorvan软件提示"));
        QCOMPARE(box->text(), QStringLiteral("您确实要删除吗？"));
        // Wide enough for the whole title beside the window manager's buttons.
        QVERIFY(box->sizeHint().width()
                >= box->fontMetrics().horizontalAdvance(box->windowTitle()) + QtPrompter::TitleFrameAllowance);
        QCOMPARE(box->icon(), boxIcon);
        QStringList shown;
        for (QAbstractButton *b : box->buttons()) shown << b->text();
        shown.sort();
        texts.sort();
        QCOMPARE(shown, texts);
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), defaultText);
        QVERIFY(box->escapeButton());
        QCOMPARE(box->escapeButton()->text(), escapeText);
    }

    void answers_data()
    {
        QTest::addColumn<Prompter::Button>("clicked");
        // One row per answer, named by the enum's integer value.
        for (Prompter::Button b : {Prompter::Yes, Prompter::No, Prompter::Cancel})
            QTest::addRow("%d", int(b)) << b;
    }
    void answers()
    {
        QFETCH(Prompter::Button, clicked);
        auto box = QtPrompter::createMessageBox({QStringLiteral("保存吗？"), QStringLiteral("提示"), Prompter::Icon::Question,
                                                 Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::Yes});
        // Clicks the QMessageBox button for the answer. answerOf must map the clicked button back
        // to that same answer.
        box->button(QtPrompter::standardButtonOf(clicked))->click();
        QCOMPARE(QtPrompter::answerOf(*box, box->clickedButton()), clicked);
    }

    // A box closed without a click has no clicked button and answers with its escape button: No
    // for Yes/No, Ok for a single Ok.
    void closedBoxAnswersEscape()
    {
        auto yesNo = QtPrompter::createMessageBox({QStringLiteral("t"), QStringLiteral("c"), Prompter::Icon::Question,
                                                   Prompter::Yes | Prompter::No, Prompter::Yes});
        QCOMPARE(QtPrompter::answerOf(*yesNo, nullptr), Prompter::No);
        auto ok = QtPrompter::createMessageBox({QStringLiteral("t"), QStringLiteral("c"), Prompter::Icon::Information,
                                                Prompter::Ok, Prompter::NoButton});
        QCOMPARE(QtPrompter::answerOf(*ok, nullptr), Prompter::Ok);
    }

    void emptyCaptionUsesBoxCaption()
    {
        auto box = QtPrompter::createMessageBox({QStringLiteral("t"), QString(), Prompter::Icon::Information,
                                                 Prompter::Ok, Prompter::NoButton});
        // An empty caption takes the session's default caption.
        QCOMPARE(box->windowTitle(), session().BoxCaption);
    }

    void lineBreaks()
    {
        auto box = QtPrompter::createMessageBox({QStringLiteral("您确实要删除吗？\r删除后将不能恢复!!!\r\n确定？"),
                                                 QStringLiteral("c"), Prompter::Icon::Error, Prompter::Yes | Prompter::No,
                                                 Prompter::No});
        // Both "\r" and "\r\n" become "\n".
        QCOMPARE(box->text(), QStringLiteral("您确实要删除吗？\n删除后将不能恢复!!!\n确定？"));
    }

    // The last argument selects password echo. Plain dialogs keep normal echo and show the initial
    // text.
    void inputDialog()
    {
        auto plain = QtPrompter::createInputDialog(QStringLiteral("输入"), QStringLiteral("请输入数量："),
                                                   QStringLiteral("5"), false);
        QCOMPARE(plain->windowTitle(), QStringLiteral("输入"));
        QCOMPARE(plain->labelText(), QStringLiteral("请输入数量："));
        QCOMPARE(plain->textValue(), QStringLiteral("5"));
        QCOMPARE(plain->textEchoMode(), QLineEdit::Normal);
        QCOMPARE(plain->okButtonText(), QStringLiteral("确定"));
        auto secret = QtPrompter::createInputDialog(QStringLiteral("口令"), QStringLiteral("请输入管理员口令："),
                                                    QString(), true);
        QCOMPARE(secret->textEchoMode(), QLineEdit::Password);
    }

    // A save dialog accepts saving with the one given filter. An open dialog accepts only an
    // existing file. Directories are compared by canonical path because the temp path may go
    // through a link.
    void fileDialogs()
    {
        const QString dir = QDir::tempPath();
        auto save = QtPrompter::createFileDialog(QStringLiteral("导出数据"), dir, QStringLiteral("Excel表格 (*.xlsx)"), true);
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save->windowTitle(), QStringLiteral("导出数据"));
        QCOMPARE(save->nameFilters(), QStringList({QStringLiteral("Excel表格 (*.xlsx)")}));
        QCOMPARE(QDir(save->directory()).canonicalPath(), QDir(dir).canonicalPath());
        auto open = QtPrompter::createFileDialog(QStringLiteral("导入"), dir, QStringLiteral("*.xls"), false);
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(open->fileMode(), QFileDialog::ExistingFile);
    }

    // Message boxes, input boxes, the base dialog and any dialog run through the prompter: a title bar
    // with the close box only.
    void dialogsHaveNoMinimiseOrMaximise()
    {
        // True when the window customises its title bar and asks for neither minimise nor
        // maximise.
        const auto plainTitleBar = [](const QWidget *w) {
            const Qt::WindowFlags f = w->windowFlags();
            return (f & Qt::CustomizeWindowHint) && !(f & Qt::WindowMinimizeButtonHint)
                   && !(f & Qt::WindowMaximizeButtonHint);
        };
        auto box = QtPrompter::createMessageBox({QStringLiteral("x"), QString(), Prompter::Icon::Warning, Prompter::Ok});
        QVERIFY(plainTitleBar(box.get()));
        auto input = QtPrompter::createInputDialog(QStringLiteral("口令"), QStringLiteral("口令"), QString(), true);
        QVERIFY(plainTitleBar(input.get()));
        TFrmb base;
        // The frame lives on the stack, so delete-on-close is turned off.
        base.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(plainTitleBar(&base));
        QVERIFY(base.windowFlags() & Qt::WindowCloseButtonHint);

        // A plain dialog asks for both buttons. After running through the prompter, neither is
        // left. The queued reject lets exec return Rejected without any input.
        QDialog plain;
        plain.setWindowFlags(plain.windowFlags() | Qt::WindowMinMaxButtonsHint);
        QTimer::singleShot(0, &plain, &QDialog::reject);
        QtPrompter prompter;
        QCOMPARE(prompter.exec(&plain), int(QDialog::Rejected));
        QVERIFY(plainTitleBar(&plain));
    }
};

SD_TEST_MAIN(TestQtPrompter)
} // namespace test_qtprompter
#include "test_qtprompter.moc"
