#pragma once

#include <QString>

namespace quorvi::platform {

// The folders the program reads from the operating system. Tests point them at fixture
// trees so nothing touches the real home folder.
class Folders {
public:
    // The user's home folder (no trailing slash).
    static QString home();
    // Prefix under which the absolute application paths of the browser tables are
    // tested; empty means the real file system root.
    static QString applicationsRoot();
    // The folder for temporary files (no trailing slash).
    static QString temporary();
    // The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute path,
    // else home() + "/.config" (no trailing slash).
    static QString xdgConfigHome();
    // Where save panels start the first time: the user's Documents folder, or the home
    // folder where there is none (both as the system names them, whatever setHome says).
    static QString documents();

    static void setHome(const QString& path);
    static void setApplicationsRoot(const QString& path);
    static void setTemporary(const QString& path);
    static void setXdgConfigHome(const QString& path);
    static void setDocuments(const QString& path);
    // Back to the real folders.
    static void reset();
};

} // namespace quorvi::platform
