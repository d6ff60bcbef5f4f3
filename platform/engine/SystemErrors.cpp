/*
 * Turns an errno value, or the error state of a Qt file object, into a short Chinese phrase. Both
 * public functions first ask one shared switch, which returns an empty string for a number it has
 * no phrase for, and that empty result triggers the fallbacks. No state is kept, and no returned
 * text is empty.
 */
#include "platform/engine/SystemErrors.h"

#include <QFileDevice>

namespace engine {

namespace {

QString knownCause(int error) {
    switch (error) {
    case ENOSPC: return QStringLiteral("磁盘空间已满");
    case EDQUOT: return QStringLiteral("磁盘配额已用完");
    case EACCES:
    case EPERM: return QStringLiteral("没有访问权限");
    case EROFS: return QStringLiteral("文件系统是只读的");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case EEXIST: return QStringLiteral("文件已存在");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOTDIR: return QStringLiteral("路径中有一部分不是文件夹");
    case ENOTEMPTY: return QStringLiteral("文件夹不是空的");
    case EIO: return QStringLiteral("磁盘读写错误");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正被使用");
    case EAGAIN: return QStringLiteral("资源暂时不可用");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case ENOMEM: return QStringLiteral("内存不足");
    case EFBIG: return QStringLiteral("文件太大");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case ELOOP: return QStringLiteral("符号链接的层次太多");
    case EXDEV: return QStringLiteral("不能跨文件系统移动");
    case ENODEV:
    case ENXIO: return QStringLiteral("设备不存在");
    case EINVAL: return QStringLiteral("参数无效");
    case EINTR: return QStringLiteral("操作被中断");
    // The empty string means "no phrase", so a new case must return non-empty text. 0 also ends
    // here.
    default: return QString();
    }
}

}  // namespace

QString systemErrorText(int error) {
    const QString known = knownCause(error);
    return known.isEmpty() ? QStringLiteral("系统错误 %1").arg(error) : known;
}

QString fileErrorText(const QFileDevice& file, int error) {
    // errno is tried first because it is finer: ENOSPC tells of a full disk where the file object
    // may report just WriteError.
    if (const QString known = knownCause(error); !known.isEmpty())
        return known;
    switch (file.error()) {
    case QFileDevice::ReadError: return QStringLiteral("读取出错");
    case QFileDevice::WriteError: return QStringLiteral("写入出错");
    case QFileDevice::OpenError: return QStringLiteral("不能打开");
    case QFileDevice::PermissionsError: return QStringLiteral("没有访问权限");
    case QFileDevice::ResourceError: return QStringLiteral("系统资源不足");
    case QFileDevice::AbortError: return QStringLiteral("操作被中止");
    case QFileDevice::TimeOutError: return QStringLiteral("操作超时");
    case QFileDevice::RemoveError: return QStringLiteral("不能删除");
    case QFileDevice::RenameError: return QStringLiteral("不能改名");
    case QFileDevice::PositionError: return QStringLiteral("不能定位");
    case QFileDevice::ResizeError: return QStringLiteral("不能改变大小");
    case QFileDevice::CopyError: return QStringLiteral("不能复制");
    // These kinds say nothing about the cause, so they leave the switch for the number itself.
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::NoError: break;
    }
    // With 0 there is no number worth showing; an unlisted one comes out as 系统错误 plus the number.
    return error ? systemErrorText(error) : QStringLiteral("未知的系统错误");
}

}  // namespace engine
