/*
 * Keeps the user-visible Chinese texts of the account-set windows as inline constants, so every
 * file that includes this header shares one definition of each.
 */
#pragma once
// Captions and messages of the server settings, the account-set manager and the change-account-set dialog.
#include <QString>

namespace BooksetText {
// Server settings.
inline const QString ServerCaption = QStringLiteral("远程设置");
inline const QString ServerGroup = QStringLiteral("请输入　SQL　Server　数据库信息");
// The inner spaces give each server label the same width before its full-width colon: 3 characters
// plus 8 spaces, or 2 plus 10, both make 14 columns. Keep the padding when editing.
inline const QString ServerUser = QStringLiteral("用    户    名：");
inline const QString ServerPassword = QStringLiteral("密          码：");
inline const QString ServerHost = QStringLiteral("服务器(IP地址)：");
inline const QString ServerDatabase = QStringLiteral("数 据 库 名 称：");
inline const QString ServerKind = QStringLiteral("服 务 器 类 型：");
inline const QString ServerPort = QStringLiteral("端          口：");
// The two server-kind captions; ConnectLibraryServer checks the stored kind against the word
// postgres, not against these texts.
inline const QString KindEmbedded = QStringLiteral("本机内置数据库");
inline const QString KindPostgres = QStringLiteral("PostgreSQL 数据库服务器");
// &O and &C make Alt+O and Alt+C the buttons' shortcuts; Qt shows the letter underlined instead of
// the ampersand.
inline const QString ServerOk = QStringLiteral("确 定(&O)");
inline const QString ServerCancel = QStringLiteral("取 消(&C)");
inline const QString RestartNotice = QStringLiteral("你作的改变必需重新运行才能生效!");

// Account-set manager.
inline const QString ManagerTitle = QStringLiteral("企业帐套管理");
inline const QString ColCode = QStringLiteral("帐套编码");
inline const QString ColName = QStringLiteral("帐套名称");
inline const QString ColPhone = QStringLiteral("联系电话");
inline const QString ColAddress = QStringLiteral("联系地址");
inline const QString CountPrefix = QStringLiteral("共有");
inline const QString CountSuffix = QStringLiteral("条记录");
inline const QString BtnAdd = QStringLiteral("新增");
inline const QString BtnModify = QStringLiteral("修改");
inline const QString BtnDelete = QStringLiteral("删除");
inline const QString BtnBackup = QStringLiteral("备份");
inline const QString BtnRestore = QStringLiteral("恢复");
inline const QString BtnClose = QStringLiteral("关闭");
inline const QString BtnServer = QStringLiteral("远程设置");

inline const QString WaitAdding = QStringLiteral("正在新增帐套...，请稍候!");
inline const QString WaitDeleting = QStringLiteral("正在删除帐套...，请稍候!");
inline const QString WaitBackup = QStringLiteral("正在备份帐套，请稍候!");
inline const QString WaitRestore = QStringLiteral("正在恢复帐套，请稍候!");

inline const QString FilesExist = QStringLiteral("在系统目录下己有此物理文件名！");
inline const QString AddDone = QStringLiteral("已成功新建帐套！");
inline const QString AddFailed = QStringLiteral("新建帐套不成功！");
inline const QString AskDelete1 = QStringLiteral("删除帐套名称是：");
inline const QString AskDelete2 = QStringLiteral("<警告！>删除后将不能再恢复");
inline const QString AskCareful = QStringLiteral("请慎用此操作！！！");
inline const QString DeleteDone = QStringLiteral("已成功删除此帐套！");
inline const QString DeleteFailed = QStringLiteral("删除帐套不成功！");
inline const QString AskBackup = QStringLiteral("备份帐套名称是：");
inline const QString BakFolderFailed = QStringLiteral("不能建立备份目录！失败");
inline const QString BackupDone = QStringLiteral("已成功备份帐套！");
inline const QString BackupFailed = QStringLiteral("备份帐套不成功！");
inline const QString AskRestore1 = QStringLiteral("恢复帐套名称是：");
inline const QString AskRestore2 = QStringLiteral("<警告！>会造成严重后果");
inline const QString RestoreDone = QStringLiteral("已成功恢复帐套！");
inline const QString RestoreFailed = QStringLiteral("恢复帐套不成功！");
inline const QString RestoreFileCaption = QStringLiteral("选择备份文件");
// The (*) filter matches every file, so any name can be picked as a backup.
inline const QString RestoreFileFilter = QStringLiteral("备份文件 (*)");
// When the library cannot connect, RunAccountSetLibrary shows ConnectFailed under the notice
// caption first, then this text under the box caption.
inline const QString ConnectFailedLib = QStringLiteral("不能连接数据库!");
inline const QString ConnectFailed = QStringLiteral("无法连接数据库,请重新核对后再重新连接!");

// Operation log.
inline const QString LogModule = QStringLiteral("帐套管理");
inline const QString LogServer = QStringLiteral("远程设置");
inline const QString LogAdd = QStringLiteral("新增帐套");
// Remark texts end in a colon and have the code or name appended, as LogChangeRemark gets the
// session's account name in the change dialog.
inline const QString LogAddRemark = QStringLiteral("新增的帐套编码为：");
inline const QString LogModify = QStringLiteral("修改帐套");
inline const QString LogModifyRemark = QStringLiteral("帐套名称修改为：");
inline const QString LogDelete = QStringLiteral("删除帐套");
inline const QString LogDeleteRemark = QStringLiteral("删除的帐套名称为：");
inline const QString LogBackup = QStringLiteral("帐套备份");
inline const QString LogBackupRemark = QStringLiteral("帐套名称备份为：");
inline const QString LogRestore = QStringLiteral("恢复帐套");
inline const QString LogRestoreRemark = QStringLiteral("恢复帐套名称为：");

// Account-set edit dialog.
inline const QString EditCaption = QStringLiteral("企业资料编辑");
inline const QString EditCode = QStringLiteral("帐套编码：");
inline const QString EditName = QStringLiteral("帐套名称：");
// Phone and address labels are padded with four spaces to the width of the four-character code and
// name labels.
inline const QString EditPhone = QStringLiteral("电    话：");
inline const QString EditAddress = QStringLiteral("地    址：");
inline const QString EditAdminPassword = QStringLiteral("管理员密码：");
inline const QString EditAdminPassword2 = QStringLiteral("确认密码：");
// Also the captions of the change dialog's two buttons.
inline const QString BtnOk = QStringLiteral("确定");
inline const QString BtnCancel = QStringLiteral("取消");
inline const QString CodeEmpty = QStringLiteral("帐套编号不能为空！");
inline const QString NameEmpty = QStringLiteral("帐套名称不能为空！");
inline const QString CodeInvalid = QStringLiteral("帐套编号只能由字母和数字组成！");
// The two duplicate messages are built by concatenation when the program starts; the rest are
// single literals.
inline const QString CodeDuplicate = QStringLiteral("帐套编号") + QStringLiteral("不许重复,请重新输入！");
inline const QString NameDuplicate = QStringLiteral("帐套名称") + QStringLiteral("不许重复,请重新输入！");
inline const QString AdminPasswordEmpty = QStringLiteral("管理员密码不能为空！");
inline const QString AdminPasswordMismatch = QStringLiteral("两次输入的管理员密码不一致！");
inline const QString ModifyDone = QStringLiteral("已成功修改帐套信息！");
inline const QString ModifyFailed = QStringLiteral("修改帐套信息不成功！");

// Administrator check.
inline const QString PwCaption = QStringLiteral("密码输入");
inline const QString PwSetName = QStringLiteral("帐套名称：");
inline const QString PwLabel = QStringLiteral("管理员密码：");
inline const QString PwCannotCheck = QStringLiteral("不能验证密码！");
inline const QString PwWrong = QStringLiteral("管理员密码不对！");
inline const QString Administrator = QStringLiteral("管理员");

// Change account set.
inline const QString ChangeCaption = QStringLiteral("选择帐套");
// Caption of every message box the change dialog shows through its inform helper; it differs from
// both profiles' box captions.
inline const QString ChangeBoxCaption = QStringLiteral("Quilmar软件提示");
// ChangeSet, ChangeUser and ChangePassword label the three rows of the change dialog's form, in
// that order.
inline const QString ChangeSet = QStringLiteral("帐套名称");
inline const QString ChangeUser = QStringLiteral("用户名称");
inline const QString ChangePassword = QStringLiteral("用户口令");
// Shown when opening the chosen set, reading its users or restoring the previous set fails.
inline const QString CannotOpen = QStringLiteral("不能打开数据库!");
inline const QString SetEmpty = QStringLiteral("帐套名称不能为空！");
inline const QString UserEmpty = QStringLiteral("用户名称不能为空！");
// Shown with the question icon, unlike the change dialog's other messages.
inline const QString PasswordWrong = QStringLiteral("用户口令错误,请重新输入 ！");
// Module, operation and remark of the operation log entry written after a successful switch; the
// remark gets the new set's name appended.
inline const QString LogChangeModule = QStringLiteral("更换帐套登录");
inline const QString LogChangeOperation = QStringLiteral("登录");
inline const QString LogChangeRemark = QStringLiteral("更换帐套名称为：");
}
