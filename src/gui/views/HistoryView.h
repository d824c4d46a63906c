#pragma once

#include <QWidget>
#include <memory>

#include "core/storage/History.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QTimer;
class CHistoryModel;
struct CGuiServices;

// The History window: every stored headline, newest first, with a search box and filters for symbol, dates and
// alerts. Enter or a double click opens the row's article; the status bar says how many rows were found.
class CHistoryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHistoryView)
public:
    explicit CHistoryView(CGuiServices& services, QWidget* parent = nullptr);
    ~CHistoryView() override;

    const CHistoryFilter& Filter() const;
    CHistoryModel& Model() { return *m_model; }
    // Reads the rows again, for headlines stored since the window opened.
    void Refresh();

private:
    void ApplyFilter();
    void OpenRow(int row);

    CGuiServices& m_services;
    CHistoryReader m_reader;
    CHistoryModel* m_model;
    QLineEdit* m_search;
    QLineEdit* m_symbol;
    QCheckBox* m_useFrom;
    QDateEdit* m_from;
    QCheckBox* m_useTo;
    QDateEdit* m_to;
    QCheckBox* m_alertsOnly;
    QTableView* m_table;
    QTimer* m_typing;
};
