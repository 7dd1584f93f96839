#pragma once
// The one command table behind the main menu and the business navigator, and the registry of
// window factories that the business folders fill as their windows become available.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMdiArea;
class QWidget;

namespace Commands {

enum class Kind {
    Window,     // checks the right, sets the flags, creates the window of `window`
    Run,        // runs the command `runs` (its right check included)
    NoCommand,  // shown, does nothing
    Exit,       // closes the main window (with the exit question)
    WindowMenu  // cascade / tile / close, handled by the main window
};

enum class Right { None, Add, Modify, Delete, Find };

struct Command {
    QString id;              // stable key used by the navigator and tests
    QStringList path;        // menu path, captions exactly as shown
    Kind kind = Kind::NoCommand;
    QString code;            // function code for CheckPower ("" = no check)
    Right right = Right::None;
    bool modal = false;      // shown through prompter().exec() and deleted afterwards
    std::optional<bool> returnBill; // IsReturnBill before creation
    std::optional<bool> cashSale;   // IsCashSale
    std::optional<bool> receipt;    // IsReceipt
    bool restoreFlags = false;      // bill editors: previous flag values come back after creation
    QString window;          // window factory id (the window class name)
    QString runs;            // Kind::Run: id of the command to run
    bool hidden = false;     // present but not visible in the menu
    bool inMenu = true;      // false: reached only from the navigator
    bool waitPanel = false;  // shows the wait panel while the window is created
    bool presetPeriod = false; // report hand-over: this month up to today, all goods, all warehouses

    QString caption() const { return path.isEmpty() ? QString() : path.last(); }
    QString pathText() const { return path.join(QStringLiteral(" > ")); }
    // "Pow_Add", "Pow_Modi", "Pow_Dele", "Pow_Find" or "".
    QString column() const;
};

// Top-level menus in order.
const QStringList &menuTitles();
// Every command in menu order.
const QList<Command> &table();
const Command *find(const QString &id);
const Command *findByPath(const QStringList &path);
// Whether a window or run command has its window registered (commands without one are shown disabled).
bool isAvailable(const Command &c);

// Hand-over flag values before a command, restored by the main window after a bill editor is created.
struct FlagState {
    bool returnBill = false;
    bool cashSale = false;
    bool receipt = false;
    static FlagState current();
    void apply() const;
};
// Sets the flags a command names, leaving the others as they are.
void applyFlags(const Command &c);

} // namespace Commands

// What a window factory is given.
struct WindowRequest {
    QString commandId;       // the command that asked for the window ("" when opened otherwise)
    QWidget *owner = nullptr;      // the main window
    QMdiArea *mdiArea = nullptr;   // where MDI children go
};

// Creates the window of a command. For a modal command return a QDialog (it is run through
// prompter().exec() and deleted); otherwise return the widget to show as an MDI child (already
// added to the area, or added by the caller). Returning nullptr shows nothing (actions without a window).
using WindowFactory = std::function<QWidget *(const WindowRequest &)>;

void registerWindowFactory(const QString &id, WindowFactory factory);
void unregisterWindowFactory(const QString &id);
bool hasWindowFactory(const QString &id);
// nullptr when no factory is registered for id.
QWidget *createWindow(const QString &id, const WindowRequest &request);

// Factory ids used by the command table, for the folders that register them. Commands whose window is
// not registered are shown disabled.
namespace WindowIds {
inline const QString SetSys = QStringLiteral("TFrmSetSys");               // system parameters (modal)
inline const QString ChangeAccountSet = QStringLiteral("TfrmChangezhtao"); // change account set (modal)
inline const QString AccountSetManager = QStringLiteral("TZtglFrm");     // account-set manager (modal)
inline const QString DeleteAll = QStringLiteral("TfrmdellAll");           // batch delete (modal)
inline const QString PowerSet = QStringLiteral("TFrmPoweSet");            // users and rights
inline const QString ChangeUser = QStringLiteral("TFrmChangUser");        // change operator (modal)
inline const QString ModifyPassword = QStringLiteral("TModiPwFrm");       // change password (modal)
inline const QString DataTidy = QStringLiteral("TForm3");                 // data tidy (modal)
inline const QString Customers = QStringLiteral("TFrmcustomer");
inline const QString FindCustomers = QStringLiteral("TFrmFindCust");      // modal, opens the filtered list
inline const QString Suppliers = QStringLiteral("TFrmSupp");
inline const QString FindSuppliers = QStringLiteral("TFrmFindSupp");      // modal, opens the filtered list
inline const QString ProductEdit = QStringLiteral("TFrmProdEdit");        // on a new product
inline const QString Products = QStringLiteral("TFrmProd");               // through ShowSingleForm
inline const QString ProductImport = QStringLiteral("ProductImport");     // action, no window
inline const QString Categories = QStringLiteral("TFrmCote");
inline const QString Units = QStringLiteral("TFrmUnit");
inline const QString Warehouses = QStringLiteral("TFrmWare");
inline const QString Regions = QStringLiteral("TFrmRegions");
inline const QString StorIOTypes = QStringLiteral("TFrmStorIO");
inline const QString Employees = QStringLiteral("TFrmEmployees");
inline const QString PrintBarcode = QStringLiteral("TFrmPrnBarCode");     // modal
inline const QString PurchaseOrderEdit = QStringLiteral("TFrmStocOrdeEdit");
inline const QString PurchaseOrders = QStringLiteral("PurchaseOrderList"); // "采购订单浏览"
inline const QString PurchaseEdit = QStringLiteral("TFrmStockEdit");
inline const QString Purchases = QStringLiteral("TFrmStock");
inline const QString PayEdit = QStringLiteral("TFrmPayEdit");
inline const QString Payments = QStringLiteral("TFrmPay");
inline const QString SaleOrderEdit = QStringLiteral("TFrmSaleOrdeEdit");
inline const QString SaleOrders = QStringLiteral("SaleOrderList");       // "销售订单浏览"
inline const QString SaleEdit = QStringLiteral("TFrmSaleEdit");
inline const QString Sales = QStringLiteral("TFrmSale");                 // "销售单浏览"
inline const QString PartsSaleEdit = QStringLiteral("TFrmAdjuEdit");
inline const QString PartsSales = QStringLiteral("TFrmAdju");
inline const QString ExchangeEdit = QStringLiteral("TFrmZlFhEdit");
inline const QString Exchanges = QStringLiteral("TFrmQualCh_M");
inline const QString GoodsMoveDetail = QStringLiteral("TFrmTotaOutD");   // "货品入库明细" / stock-out variant
inline const QString OpenPayments = QStringLiteral("TFrmTotaPay");       // "待收付款汇总"
inline const QString TakeOutEdit = QStringLiteral("TFrmTakeOutEdit");
inline const QString TakeOuts = QStringLiteral("TFrmTakeOutM");
inline const QString StockInEdit = QStringLiteral("TFrmStockInEdit");
inline const QString StockIns = QStringLiteral("TFrmStockInM");
inline const QString DisassemblyEdit = QStringLiteral("TFrmDisAsseEdit");
inline const QString Disassemblies = QStringLiteral("TFrmDisAsseM");
inline const QString AssemblyEdit = QStringLiteral("TFrmAsseEdit");
inline const QString Assemblies = QStringLiteral("TFrmAsseMaster");
inline const QString TransferEdit = QStringLiteral("TFrmStorChanEdit");
inline const QString Transfers = QStringLiteral("TFrmStorChanM");
inline const QString OtherStockEdit = QStringLiteral("TFrmOrthStocEdit");
inline const QString OtherStocks = QStringLiteral("TFrmOrthStocM");
inline const QString StockChecks = QStringLiteral("TFrmStorChecM");
inline const QString StockOnHand = QStringLiteral("TFrmGetStor");
inline const QString FindPrice = QStringLiteral("TFrmFindPric");
inline const QString FindCost = QStringLiteral("TFrmFindCost");
inline const QString SummaryStatistics = QStringLiteral("TFrmTotaDetail");
inline const QString SupplierAccountDetail = QStringLiteral("TFrmSuppTotaD");
inline const QString CustomerSalesSummary = QStringLiteral("TFrmSaleSum");
inline const QString CustomerSalesDetail = QStringLiteral("TFrmRepSaleDeta");
inline const QString GoodsSalesSummary = QStringLiteral("TFrmSaleSumPrd");
inline const QString GoodsSalesDetail = QStringLiteral("TFrmRepSalePrd");
inline const QString SalesmanSummary = QStringLiteral("TFrmSaleSumYw");
inline const QString SalesmanDetail = QStringLiteral("TFrmRepSaleYw");
inline const QString SalesmanPerformance = QStringLiteral("TFrmSaleSumYJ");
inline const QString GrossProfitSummary = QStringLiteral("TFrmTotSale_ML");
inline const QString GrossProfitDetail = QStringLiteral("TFrmTotSale_MLD");
inline const QString GrossProfitByBill = QStringLiteral("TFrmTotSale_MLB");
inline const QString WeightedAverage = QStringLiteral("TfrmYueJie_JiaQuan");
inline const QString StockTotalTable = QStringLiteral("TfrmStocktotalTable");
inline const QString SupplierPurchaseSummary = QStringLiteral("TFrmStocSum");
inline const QString SupplierPurchaseDetail = QStringLiteral("TFrmRepStocD");
inline const QString StockMoveSummary = QStringLiteral("TFrmCRAcc");
inline const QString StockMoveDetail = QStringLiteral("TFrmCRAccD");
inline const QString StockWarning = QStringLiteral("TFrmStorWarn");
inline const QString DateStream = QStringLiteral("TFrmDateStream");
inline const QString CustomerStream = QStringLiteral("TFrmCustStream");
inline const QString SupplierStream = QStringLiteral("TFrmSuppStream");
inline const QString WarehouseStream = QStringLiteral("TFrmWareStream");
inline const QString Receivables = QStringLiteral("TFrmTotPay_Ys");
inline const QString Payables = QStringLiteral("TFrmTotPay_Yf");
inline const QString SaleChart = QStringLiteral("TFrmSaleChart");
inline const QString ProductSaleChart = QStringLiteral("TFrmSaleChart_Prd");
inline const QString SaleTotal = QStringLiteral("TFrmSale_Total");
inline const QString About = QStringLiteral("AboutBox");                  // modal
inline const QString Navigator = QStringLiteral("TForm2");                // business navigator (not a command)
}
