#pragma once

#include "platform/ErrorReporter.h"
#include "platform/UtilityInterfaces.h"

#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <vector>

namespace Utility {

/// Objects and class factories alive in this library (DllCanUnloadNow).
std::atomic<int>& liveObjects();

/// One entry of a class's dispatch table: the method's name and how a late-bound call reaches the
/// typed method. The entry's place in the table is its place in the interface.
template <class I> struct Member {
    const char* name;
    std::function<QVariant(I&, QVariantList&)> call;
};

/// The argument at `index`, growing the list so outputs can be written back.
inline QVariant& arg(QVariantList& args, int index) {
    while (args.size() <= index)
        args.append(QVariant());
    return args[index];
}

/// Reference counting, interface lookup and late-bound calls for a class implementing `I`.
/// A class supplies its dispatch table (members()) and, where its member identifiers do not start
/// at 0x60030000, the first one.
template <class I> class ComObject : public I {
public:
    ComObject() { ++liveObjects(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    qint32 QueryInterface(const QUuid& iid, void** object) override {
        if (!object)
            return Status::Pointer;
        *object = nullptr;
        if (iid == interfaceId(I::kind))
            *object = static_cast<I*>(this);
        else if (iid == dispatchInterfaceId())
            *object = static_cast<IDispatchObject*>(this);
        else if (iid == unknownInterfaceId())
            *object = static_cast<IUnknownObject*>(this);
        else
            return Status::NoInterface;
        AddRef();
        return Status::Ok;
    }
    quint32 AddRef() override { return ++m_refs; }
    quint32 Release() override {
        const quint32 left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    qint32 GetTypeInfoCount() override { return 1; }
    QString GetTypeInfo() override { return QLatin1Char('_') + className(I::kind); }
    qint32 GetIDsOfNames(const QString& name, qint32& memberId) override {
        const auto& table = members();
        for (size_t i = 0; i < table.size(); ++i) {
            if (name.compare(QLatin1String(table[i].name), Qt::CaseInsensitive) == 0) {
                memberId = firstMemberId() + qint32(i);
                return Status::Ok;
            }
        }
        return Status::False;
    }
    QVariant Invoke(qint32 memberId, QVariantList& args) override {
        return call(qint64(memberId) - firstMemberId(), args);
    }
    QVariant InvokeSlot(int slot, QVariantList& args) override { return call(qint64(slot) - 1, args); }
    int MethodCount() override { return int(members().size()); }

protected:
    ~ComObject() override { --liveObjects(); }
    virtual const std::vector<Member<I>>& members() const = 0;
    virtual qint32 firstMemberId() const { return 0x60030000; }

private:
    QVariant call(qint64 index, QVariantList& args) {
        const auto& table = members();
        if (index < 0 || index >= qint64(table.size()))
            throw RuntimeError(ErrorNumber::MemberNotFound, QStringLiteral("Utility"),
                               QStringLiteral("Object doesn't support this property or method"));
        return table[size_t(index)].call(*this, args);
    }

    std::atomic<quint32> m_refs{1};
};

/// Reports an unexpected error of a library procedure to the program-wide error reporter.
void reportError(const char* cls, const char* procedure, long number, const QString& description);

} // namespace Utility
