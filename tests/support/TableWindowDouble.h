#pragma once

#include <QString>
#include <QStringList>

/// What the index, zone and jog tables' window doubles share: the owner's calls are logged in
/// `calls`, and an upload sets the window's flags as the real window does. `Window` is the table's
/// window interface; the double adds showing and the buffer.
template <class Window> class TableWindowDouble : public Window {
public:
    void Unload() override { calls << QStringLiteral("Unload"); }
    void BringToFront() override { calls << QStringLiteral("BringToFront"); }
    void UpdateUnitsInHeader() override { calls << QStringLiteral("UpdateUnitsInHeader"); }
    void PostUpload() override {
        calls << QStringLiteral("PostUpload");
        this->setNotCommitted(true);
    }
    void PostUploadCommitted() override {
        calls << QStringLiteral("PostUploadCommitted");
        this->setNotCommitted(false);
    }
    void RefreshGrid() override { calls << QStringLiteral("RefreshGrid"); }

    QStringList calls;
};
