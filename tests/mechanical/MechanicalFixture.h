#pragma once

// Shared pieces of the mechanical system tests: a record table like the one a read of the shipped
// template gives, and a window double that records what the model asks of it.

#include "mechanical/MechanicalSystemRecord.h"
#include "mechanical/MechanicalSystemWindow.h"
#include "mechanical/qx410_utils.h"
#include "shared/Columns.h"

#include <QStringList>
#include <functional>
#include <ostream>

/// Readable failure output for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace MechanicalFixture {

/// The twenty rows in display order (Pn, Value), record consistent: leadscrew, lead 10, mm,
/// seconds, encoder 2048, N1 = N2 = 1, resolution 3.
inline BlockMatrix sampleTable(const QString& code = QStringLiteral("0001"), float measure = 10.0f,
                               qint16 n1 = 1, qint16 n2 = 1, qint16 resolution = 3) {
    const QString halves = qx410_utils::Float_To_Dec(measure);
    const QString checksum = qx410_utils::Mech_System_Checksum(n1, n2, resolution, measure, code);
    const QList<QPair<QString, QString>> rows = {
        {"Pn82E.0", "mm"},
        {"Pn82E.1", "seconds"},
        {"Pn82F.0", MechanicalSystemRecord::MeasureText(measure)},
        {"Pn82B", QString::number(n1)},
        {"Pn82C", QString::number(n2)},
        {"Pn82D", QString::number(resolution)},
        {"Pn81E", "1000.000"},
        {"Pn81F", "10.000"},
        {"Pn820", "10.000"},
        {"Pn821", "0.010"},
        {"Pn822", "0.100"},
        {"Pn829", checksum.left(8)},
        {"Pn82A", checksum.mid(8)},
        {"Pn82E", code},
        {"Pn82F", halves.left(8)},
        {"Pn830", halves.mid(8)},
        {"Pn82E.2", code.mid(1, 1)},
        {"Pn82E.3", code.left(1)},
        {"Pn202", "8192"},
        {"Pn203", "10000"},
    };
    BlockMatrix m(ParameterColumn::Count, static_cast<int>(rows.size()));
    for (int r = 1; r <= m.Rows(); ++r) {
        m.setCell(ParameterColumn::Pn, r, rows.at(r - 1).first);
        m.setCell(ParameterColumn::Value, r, rows.at(r - 1).second);
        m.setCell(ParameterColumn::Dirty, r, QStringLiteral("0"));
    }
    return m;
}

inline QString valueOf(const BlockMatrix& m, const QString& pn) {
    const int row = MechanicalSystemRecord::FindRow(m, pn);
    return row ? m.cell(ParameterColumn::Value, row) : QStringLiteral("<no row>");
}

inline void setValue(BlockMatrix& m, const QString& pn, const QString& value) {
    m.setCell(ParameterColumn::Value, MechanicalSystemRecord::FindRow(m, pn), value);
}

/// Pns whose Dirty cell is "1", in table order.
inline QStringList dirtyPns(const BlockMatrix& m) {
    QStringList out;
    for (int r = 1; r <= m.Rows(); ++r)
        if (m.cell(ParameterColumn::Dirty, r) == QLatin1String("1"))
            out << m.cell(ParameterColumn::Pn, r);
    return out;
}

/// The checksum the record rows of `m` should carry, from the record rows themselves (the
/// measure decoded from its halves), as the upload checks it.
inline QString checksumOfRecord(const BlockMatrix& m) {
    const float measure = qx410_utils::Dec_To_Float(valueOf(m, "Pn82F") + valueOf(m, "Pn830"));
    return qx410_utils::Mech_System_Checksum(valueOf(m, "Pn82B").toShort(), valueOf(m, "Pn82C").toShort(),
                                             valueOf(m, "Pn82D").toShort(), measure, valueOf(m, "Pn82E"));
}

/// A window double: plain flags, a log of what the model calls, and a script run while "shown".
class WindowDouble : public MechanicalSystemWindow {
public:
    QStringList calls;
    std::function<void(WindowDouble&)> whileShown;

    bool ShowModal() override {
        calls << QStringLiteral("ShowModal(%1,%2,%3,%4)")
                     .arg(EncoderCount())
                     .arg(Resolution())
                     .arg(DistanceUnits(), TimeUnits());
        if (whileShown)
            whileShown(*this);
        events().WindowClosed();
        return true;
    }
    void Unload() override { calls << QStringLiteral("Unload"); }
    void PostUpload() override {
        calls << QStringLiteral("PostUpload");
        setIsDirty(false);
        setNotCommitted(true);
        setUploaded(true);
    }
    void PostUploadCommitted() override {
        calls << QStringLiteral("PostUploadCommitted");
        setNotCommitted(false);
        setUploaded(false);
    }
    void RefreshGrid() override { calls << QStringLiteral("RefreshGrid"); }

    void accept() { emit events().ChangeAccepted(); }
    void cancel() { emit events().ChangeCanceled(); }
    void unitsChanged(bool machineUnits) {
        emit mechanicalEvents().MechanicalSystemUnitsChanged(machineUnits);
    }
};

/// Installs a maker of WindowDouble for the guard's lifetime; `last` is the window made last.
class WindowDoubleMaker {
public:
    WindowDoubleMaker() {
        MechanicalSystemWindowMaker::set([this](clsPL2MechanicalSystem&) {
            auto w = std::make_unique<WindowDouble>();
            last = w.get();
            return w;
        });
    }
    ~WindowDoubleMaker() { MechanicalSystemWindowMaker::set({}); }
    WindowDoubleMaker(const WindowDoubleMaker&) = delete;
    WindowDoubleMaker& operator=(const WindowDoubleMaker&) = delete;
    WindowDouble* last = nullptr;
};

} // namespace MechanicalFixture
