#pragma once

#include <QString>

namespace Breakpad {

// Writes one crash report. The hook holds one back end; the one built here writes a text report
// with a backtrace from inside a signal handler.
class CrashReportBackend
{
public:
    virtual ~CrashReportBackend() = default;
    // Writes a report of the running process now (normal context); the id names the file.
    virtual bool writeReportNow(QString& dumpDir, QString& reportId) = 0;
};

class CrashHandlerPrivate
{
public:
    void InitCrashHandler(const QString& dumpPath);

    static CrashReportBackend* pHandler;
    static bool bReportCrashesToSystem;
    // Where DumpCallback sends reports; an empty host sends nothing.
    static QString reportHost;
    static quint16 reportPort;
};

// Crash-report hook: once installed, a fatal signal writes a report file into the dump folder.
// Nothing in the program installs it.
class CrashHandler
{
public:
    // Exit status of a crashed process whose report was written and handled here.
    static constexpr int crashExitStatus = 70;

    static CrashHandler* instance();

    // Only the first call installs the handler; later calls keep the first folder.
    void Init(const QString& dumpPath);
    void setReportCrashesToSystem(bool report);
    // Crash-report host; the default is empty and then nothing leaves the machine.
    void setReportServer(const QString& host, quint16 port = 80);
    bool writeMinidump();

private:
    CrashHandler();
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    CrashHandlerPrivate* d;
};

bool FilterCallback(void* context);
// Sends the report dumpDir/minidumpId.dmp to the crash-report host, if one is set. Runs only in
// normal context: never from inside a crashed process.
bool DumpCallback(const char* dumpDir, const char* minidumpId, void* context, bool succeeded);

} // namespace Breakpad
