// The command table and the menu built from it (no database needed).
#include "commandtable.h"
#include "scriptedprompter.h"
#include "testmain.h"
#include "tmainfrm.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

namespace test_commandtable {

namespace {
// Leaf actions of a menu with their paths, in menu order.
void collect(QMenu *menu, const QStringList &prefix, QList<QStringList> *paths, bool visibleOnly)
{
    // Walks depth first, so paths come out in menu order. Separators are skipped, and with
    // visibleOnly a hidden action is skipped together with any submenu behind it. Only actions
    // with an object name are kept as leaves, so unnamed entries never reach the result.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (visibleOnly && !a->isVisible()) continue;
        const QStringList path = prefix + QStringList{a->text()};
        if (a->menu()) collect(a->menu(), path, paths, visibleOnly);
        else if (!a->objectName().isEmpty()) paths->append(path);
    }
}

// Each path starts with its top-level title; top-level actions without a menu are ignored.
QList<QStringList> menuPaths(TMainFrm &w, bool visibleOnly = false)
{
    QList<QStringList> paths;
    for (QAction *top : w.menuBar()->actions())
        if (top->menu()) collect(top->menu(), {top->text()}, &paths, visibleOnly);
    return paths;
}

// Only paths of exactly two levels count, so this returns the direct items under title and leaves
// out anything inside its submenus: a path such as 基本资料/客户资料/查询 has three levels and is skipped.
QStringList captionsUnder(TMainFrm &w, const QString &title)
{
    QStringList out;
    for (const QStringList &p : menuPaths(w, true))
        if (p.first() == title && p.size() == 2) out << p[1];
    return out;
}

}

// Checks that the menu bar is built from Commands::table() and that the table's rows carry
// consistent rights data.
class TestCommandTable : public QObject {
    Q_OBJECT

private slots:
    // The scripted prompter is installed before any window is built. Its handle is not kept
    // because these tests never inspect messages.
    void initTestCase() { ScriptedPrompter::install(); }

    void menuHoldsEveryItemInOrder()
    {
        TMainFrm w;
        QStringList titles;
        for (QAction *a : w.menuBar()->actions()) titles << a->text();
        // The top-level titles, in this exact order.
        QCOMPARE(titles, (QStringList{QStringLiteral("系统管理"), QStringLiteral("基本资料"), QStringLiteral("采购管理"),
                                      QStringLiteral("销售管理"), QStringLiteral("仓库管理"), QStringLiteral("报表中心"),
                                      QStringLiteral("窗口"), QStringLiteral("关于我们")}));
        // Hidden items are included here because visibleOnly is false. The menu must therefore
        // hold every command marked inMenu, in table order, and no other named leaf.
        QList<QStringList> expected;
        for (const Commands::Command &c : Commands::table())
            if (c.inMenu) expected << c.path;
        QCOMPARE(menuPaths(w), expected);

        // Samples straight from the menu as the user sees it.
        QCOMPARE(captionsUnder(w, QStringLiteral("系统管理")),
                 (QStringList{QStringLiteral("系统参数设置"), QStringLiteral("更换帐套"), QStringLiteral("帐套管理"),
                              QStringLiteral("批量删除数据"), QStringLiteral("用户权限设置"), QStringLiteral("操作日志"),
                              QStringLiteral("更换操作员"),
                              QStringLiteral("更改密码"), QStringLiteral("注销系统"), QStringLiteral("退出系统")}));
        QCOMPARE(captionsUnder(w, QStringLiteral("窗口")),
                 (QStringList{QStringLiteral("叠层"), QStringLiteral("水平"), QStringLiteral("垂直"), QStringLiteral("关闭")}));
        QCOMPARE(captionsUnder(w, QStringLiteral("基本资料")),
                 (QStringList{QStringLiteral("货品类别"), QStringLiteral("货品单位"), QStringLiteral("仓库资料"),
                              QStringLiteral("地区资料"), QStringLiteral("出入库资料"), QStringLiteral("公司职员"),
                              QStringLiteral("打印条码"), QStringLiteral("商品分类"), QStringLiteral("付款类别"),
                              QStringLiteral("促销设置")}));
        // value(1) gives an empty string for a one-level path, so short paths never match; mid(2)
        // keeps whatever lies below the stock report submenu.
        QList<QStringList> stock;
        for (const QStringList &path : menuPaths(w, true))
            if (path.value(1) == QStringLiteral("库存报表")) stock << path.mid(2);
        QCOMPARE(stock, (QList<QStringList>{{QStringLiteral("货品进出仓库汇总表")}, {QStringLiteral("货品进出仓库明细表")},
                                            {QStringLiteral("货品当前库存表")}, {QStringLiteral("货品库存报警表")}}));
        // Hidden items are there but not shown.
        QVERIFY(w.action(QStringLiteral("sys.datatidy")) && !w.action(QStringLiteral("sys.datatidy"))->isVisible());
        QVERIFY(!menuPaths(w, true).contains(QStringList{QStringLiteral("报表中心"), QStringLiteral("查询类"), QStringLiteral("查找成本")}));
    }

    // Rights columns are per-row data and do not follow from the last path part: the new row under
    // 产品进仓 checks Pow_Find, while the list row under 货品组装 checks Pow_Add. Rows without a code have
    // no column.
    void commandRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QString>("flags");   // R/C/P as 0, 1 or - (untouched)
        QTest::newRow("system parameters") << "系统管理/系统参数设置" << "0601" << "Pow_Find" << true << "---";
        QTest::newRow("users and rights") << "系统管理/用户权限设置" << "0602" << "Pow_Find" << false << "---";
        QTest::newRow("customer finder") << "基本资料/客户资料/查询" << "0101" << "Pow_Find" << true << "---";
        QTest::newRow("categories") << "基本资料/货品类别" << "" << "" << false << "---";
        QTest::newRow("purchase return") << "采购管理/采购退货单/新增" << "0203" << "Pow_Add" << false << "1--";
        QTest::newRow("payment") << "采购管理/采购付款单/新增" << "0204" << "Pow_Add" << false << "--0";
        QTest::newRow("cash sale") << "销售管理/现款销售单/新增" << "0302" << "Pow_Add" << false << "01-";
        QTest::newRow("sales return list") << "销售管理/销售退货单/查询" << "0304" << "Pow_Find" << false << "10-";
        QTest::newRow("receipt list") << "销售管理/销售收款单/查询" << "0305" << "Pow_Find" << false << "1--";
        QTest::newRow("product into warehouse") << "仓库管理/产品进仓/新增" << "0303" << "Pow_Find" << false << "---";
        QTest::newRow("assembly list") << "仓库管理/货品组装/查询" << "0306" << "Pow_Add" << false << "---";
        QTest::newRow("stock check") << "仓库管理/库存盘点" << "0403" << "Pow_Add" << false << "0--";
        QTest::newRow("sales price") << "报表中心/查询类/货品售价" << "" << "" << false << "1--";
        QTest::newRow("goods purchase summary") << "报表中心/采购报表/货品采购汇总表" << "0524" << "Pow_Find" << false << "1--";
        QTest::newRow("monthly table") << "报表中心/销售报表/进货价加权平均/每月加权表" << "0535" << "Pow_Add" << false << "---";
        QTest::newRow("payables") << "报表中心/收付款帐簿/应付款帐簿" << "0534" << "Pow_Find" << false << "---";
        QTest::newRow("sales total") << "报表中心/销售累计明细表" << "0516" << "Pow_Find" << false << "---";
        QTest::newRow("about") << "关于我们/关于我们" << "" << "" << true << "---";
    }
    void commandRows()
    {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(bool, modal);
        QFETCH(QString, flags);
        const Commands::Command *c = Commands::findByPath(path.split(u'/'));
        QVERIFY(c);
        QCOMPARE(c->code, code);
        QCOMPARE(c->column(), column);
        QCOMPARE(c->modal, modal);
        QString actual;
        // Each optional flag becomes 1, 0, or - when unset, in the order return bill, cash sale,
        // receipt. For example, returnBill true, cashSale unset and receipt false gives 1-0.
        for (const std::optional<bool> &v : {c->returnBill, c->cashSale, c->receipt})
            actual += v ? (*v ? u'1' : u'0') : u'-';
        QCOMPARE(actual, flags);
        // The same path must also be reachable in a freshly built menu.
        TMainFrm w;
        QVERIFY(menuPaths(w).contains(path.split(u'/')));
    }

    void everyGuardedCommandHasCodeAndColumn()
    {
        // Matches four digits starting with 0 and then 1 to 6: 0302 matches, while 0702 and 302 do
        // not.
        static const QRegularExpression code(QStringLiteral("^0[1-6][0-9]{2}$"));
        int guarded = 0;
        for (const Commands::Command &c : Commands::table()) {
            switch (c.kind) {
            case Commands::Kind::Window:
                QVERIFY2(!c.window.isEmpty(), qPrintable(c.id));
                // A code and a rights column come as a pair: both are set or both are empty.
                QCOMPARE(c.code.isEmpty(), c.column().isEmpty());
                if (!c.code.isEmpty()) {
                    QVERIFY2(code.match(c.code).hasMatch(), qPrintable(c.id));
                    ++guarded;
                }
                break;
            // A Run row must point at a Window row, and that window must be guarded by a code. The
            // QVERIFY2 returns on a null target, so the dereference below only runs when the
            // target exists.
            case Commands::Kind::Run: {
                const Commands::Command *target = Commands::find(c.runs);
                QVERIFY2(target && target->kind == Commands::Kind::Window, qPrintable(c.id));
                QVERIFY(!target->code.isEmpty());
                break;
            }
            // Any other kind of row carries no code.
            default:
                QVERIFY(c.code.isEmpty());
            }
        }
        // Fails if no window row is guarded at all, so the loop cannot pass vacuously.
        QVERIFY(guarded > 0);
    }

};

SD_TEST_MAIN(TestCommandTable)
} // namespace test_commandtable
#include "test_commandtable.moc"
