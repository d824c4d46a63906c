/*
 * Uses the application's stack of override cursors, so each Begin() needs its own End().
 */
#pragma once

#include <QApplication>
#include <QCursor>

#include "core/ports/IWaitCursor.h"

class CQtWaitCursor final : public IWaitCursor
{
public:
    void Begin() override { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    void End() override { QApplication::restoreOverrideCursor(); }
};
