#pragma once
#include <QObject>

#include "mainwindow/DatabaseCleanup.h"
#include "mainwindow/FileListPrinter.h"
#include "mainwindow/SelectionCommands.h"

// The main window's commands on its file list and its database, owned by the window.
class FileListCommands : public QObject {
public:
    FileListCommands(const CommandHost& host, QObject* parent)
        : QObject(parent), selection(host), cleanup(host), printer(host)
    {
    }

    SelectionCommands selection;
    DatabaseCleanup cleanup;
    FileListPrinter printer;
};
