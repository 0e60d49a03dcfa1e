#pragma once

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

/// The locales the utility tests run under: the C locale (full stop) and a comma locale whose
/// group separator is the full stop. No system locale needs to be installed: the library reads
/// QLocale(), which QLocale::setDefault sets.
struct LocaleParam {
    const char* name;
    QLocale locale;
    /// A case written with "." as separator, in this locale's spelling.
    QString spell(const QString& text) const {
        QString s = text;
        return s.replace(QLatin1Char('.'), locale.decimalPoint());
    }
};

inline void PrintTo(const LocaleParam& p, std::ostream* os) {
    *os << p.name;
}

inline const LocaleParam kLocales[] = {
    {"C", QLocale::c()},
    {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
};

inline std::string localeName(const testing::TestParamInfo<LocaleParam>& info) {
    return info.param.name;
}

/// Sets the default locale for the test and restores the C locale afterwards.
template <class Base> class InLocale : public Base, public testing::WithParamInterface<LocaleParam> {
protected:
    void SetUp() override {
        Base::SetUp();
        QLocale::setDefault(GetParam().locale);
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        Base::TearDown();
    }
    QString spell(const char* text) const { return GetParam().spell(QString::fromUtf8(text)); }
    bool comma() const { return GetParam().locale.decimalPoint() == QLatin1String(","); }
};
