/*
 * Takes the library's component layer from registration to unloading, using the fixture's copy of
 * the library. Creation goes from a class identifier through the registry record to the library
 * whose path stands there, and the object then answers typed calls, calls by slot number and calls
 * by member identifier, which must agree. utility(), constants() and the like hand out shared
 * objects that are kept, so a test that alters the record calls releaseShared() before it expects
 * a new creation. TearDown registers the fixture's library again, because the record outlasts a
 * single test.
 */
#include "platform/ErrorReporter.h"
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

using namespace Utility;

namespace {

// Key below Registry::ClassesRoot that holds the library path of one class, with the identifier in
// braces and upper case. A test writes through it to redirect a single class, so the spelling must
// match the key that creation looks up.
QString classRecord(ClassKind kind) {
    return QStringLiteral("CLSID\\%1\\InprocServer32")
        .arg(classId(kind).toString(QUuid::WithBraces).toUpper());
}

// Creates a class through the record and hands back its late-bound interface.
Ref<IDispatchObject> createDispatch(ClassKind kind) {
    // The interface asked for and the type in the cast must stay the same one, since a static_cast
    // checks nothing at run time.
    return Ref<IDispatchObject>(
        static_cast<IDispatchObject*>(createObject(classId(kind), dispatchInterfaceId())));
}

// Asks the library itself whether it may be unloaded. QLibrary::resolve loads the library if need
// be, and destroying lib leaves it loaded, so objects created earlier stay usable. If the function
// is not found the result is -1 and no call is made.
qint32 canUnloadNow() {
    QLibrary lib(UtilityFixture::libraryPath());
    auto fn = reinterpret_cast<DllCanUnloadNowFn>(lib.resolve("DllCanUnloadNow"));
    return fn ? fn() : -1;
}

} // namespace

// Fixture for tests that change, redirect or delete the class records. They may leave the records
// in any state, as long as the store can be written again when TearDown runs.
class ComponentServer : public UtilityTest {
protected:
    void TearDown() override {
        // Shared objects go first, so that the next test creates its own through the record
        // written below instead of meeting objects kept from this one.
        releaseShared();
        // Leave a registered library for the next test whatever this one did to the record.
        registerLibrary(UtilityFixture::libraryPath());
    }
    // Takes the message boxes of a test. An expected box needs its answer queued before the call
    // that shows it.
    ScriptedMessages script;
};

TEST_F(ComponentServer, RegistrationRecordsEveryClassAgainstTheLibraryPath) {
    // Checked class by class, so a registration that wrote only some of the records is reported
    // with the name of the class that lacks its path.
    for (ClassKind kind : allClasses)
        EXPECT_EQ(registeredLibrary(classId(kind)), UtilityFixture::libraryPath())
            << className(kind).toStdString();
    EXPECT_TRUE(hasValidRecord());
}

TEST_F(ComponentServer, EveryClassIsCreatedByItsIdentifierAndAnswersOnlyItsInterfaces) {
    for (ClassKind kind : allClasses) {
        SCOPED_TRACE(className(kind).toStdString());
        Ref<IDispatchObject> object = createDispatch(kind);
        ASSERT_TRUE(object);
        // The type name is the class name behind an underscore, which proves that the identifier
        // led to the right class and not merely to some object.
        EXPECT_EQ(object->GetTypeInfo(), QLatin1Char('_') + className(kind));

        void* own = nullptr;
        EXPECT_EQ(object->QueryInterface(interfaceId(kind), &own), Status::Ok);
        ASSERT_NE(own, nullptr);
        // Gives back the reference that the successful QueryInterface added; without it the object
        // would stay alive and the library would count it. The void pointer has to become an
        // IDispatchObject first, and only then can it be converted to its base.
        static_cast<IUnknownObject*>(static_cast<IDispatchObject*>(own))->Release();

        // Another class's interface is not offered.
        const ClassKind other = kind == ClassKind::Utility ? ClassKind::Registry : ClassKind::Utility;
        // Starts as a non-null value so that the check below proves a refused request clears the
        // pointer. Had it started as null, a QueryInterface that never touched it would pass too.
        void* foreign = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(interfaceId(other), &foreign), Status::NoInterface);
        EXPECT_EQ(foreign, nullptr);
    }
}

TEST_F(ComponentServer, EnumeratorHasNoMembersOfItsOwn) {
    Ref<_clsEnumerator> enumerator = create<_clsEnumerator>();
    // With no methods, even the lowest slot and the lowest member identifier used by the other
    // classes have to raise an error rather than reach something inherited.
    EXPECT_EQ(enumerator->MethodCount(), 0);
    QVariantList args;
    EXPECT_THROW(enumerator->Invoke(0x60030000, args), RuntimeError);
    EXPECT_THROW(enumerator->InvokeSlot(1, args), RuntimeError);
}

// One method per class, called three ways: through the typed interface, by its function-table
// entry and by its member identifier.
TEST_F(ComponentServer, SlotAndMemberIdentifierReachTheSameMethod) {
    // The text \"0\" is not positive, so the typed call gives false and fills in an error text. A
    // rejected input is chosen because it tests the output argument as well as the result.
    QString typedError;
    const bool typed = dataValidation()->IsPositiveInteger(QStringLiteral("0"), typedError);

    QVariantList bySlot{QStringLiteral("0"), QString()};
    QVariantList byId{QStringLiteral("0"), QString()};
    Ref<_clsDataValidation> v = create<_clsDataValidation>();
    // Slots count from 1 and member identifiers from 0x60030000, so slot 4 and 0x60030003 are the
    // same method here: identifier = 0x60030000 + slot - 1. The help class keeps to a different
    // offset.
    EXPECT_EQ(v->InvokeSlot(4, bySlot).toBool(), typed);
    EXPECT_EQ(v->Invoke(0x60030003, byId).toBool(), typed);
    EXPECT_FALSE(typed);
    EXPECT_EQ(bySlot[1].toString(), typedError);
    EXPECT_EQ(byId[1].toString(), typedError);
    qint32 id = 0;
    EXPECT_EQ(v->GetIDsOfNames(QStringLiteral("IsPositiveInteger"), id), Status::Ok);
    EXPECT_EQ(id, 0x60030003);

    // One method of a class, named by its slot and by its member identifier, with the arguments
    // both calls start from.
    struct Case {
        ClassKind kind;
        int slot;
        qint32 memberId;
        QVariantList args;
    };
    // Each row keeps the relation identifier = 0x60030000 + slot - 1, for example slot 7 with
    // 0x60030006. A new row has to keep it too, or the two calls reach different methods.
    const Case cases[] = {
        {ClassKind::Utility, 3, 0x60030002, {QStringLiteral("0.125"), 2}},
        {ClassKind::Utility, 7, 0x60030006, {40000}},
        {ClassKind::Constants, 3, 0x60030002, {}},
        {ClassKind::Constants, 5, 0x60030004, {}},
        {ClassKind::Resources, 1, 0x60030000, {}},
        {ClassKind::Registry, 7, 0x60030006, {0, QStringLiteral("x"), QVariant()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(className(c.kind).toStdString() + " slot " + std::to_string(c.slot));
        Ref<IDispatchObject> o = createDispatch(c.kind);
        // Each call gets its own copy, because a call may write outputs into its argument list.
        // With one shared list the second call would start from the first one's outputs.
        QVariantList a1 = c.args, a2 = c.args;
        const QVariant r1 = o->InvokeSlot(c.slot, a1);
        const QVariant r2 = o->Invoke(c.memberId, a2);
        // Two invalid results would compare equal, so this line rules out that both calls agree
        // merely by returning nothing.
        EXPECT_TRUE(r1.isValid());
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(a1, a2);
    }
    // Ties the agreement to a known value: 0.125 lies exactly between 0.12 and 0.13 and goes to
    // the even last digit.
    EXPECT_EQ(utility()->ChangeIndividualResolution(QStringLiteral("0.125"), 2), QStringLiteral("0.12"));
}

// In the help class slot 1 has the identifier 0x60030001, so here identifier = 0x60030000 + slot.
// The number below it must be refused and must not fall through to the first method.
TEST_F(ComponentServer, HelpMembersStartAtTheSecondIdentifier) {
    Ref<_clsHelp> h = create<_clsHelp>();
    qint32 id = 0;
    ASSERT_EQ(h->GetIDsOfNames(QStringLiteral("LaunchHelpFile"), id), Status::Ok);
    EXPECT_EQ(id, 0x60030001);
    // A name that the interface does not offer is answered with a status and raises no error,
    // unlike an unknown identifier given to Invoke.
    EXPECT_EQ(h->GetIDsOfNames(QStringLiteral("OpenLocation"), id), Status::False);

    QVariantList none;
    try {
        h->Invoke(0x60030000, none);
        ADD_FAILURE() << "0x60030000 is no member of the help interface";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::MemberNotFound);
    }
    // Identifier 0x60030002 is the second help method, and its first argument selects the page: 7
    // gives topic7.html. Exactly one opened address also shows that the refused call above opened
    // nothing.
    QVariantList topic{7, 0};
    h->Invoke(0x60030002, topic);
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith(QStringLiteral("/help/topic7.html")));
}

TEST_F(ComponentServer, ErrorRaisedByAMethodCarriesNumberSourceAndTextThroughEitherCall) {
    // Runs one call and checks the whole error, so the typed and the late-bound call are held to
    // the same number, source and text. A call that raises nothing is a failure as well.
    auto expectUnsignedError = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), vkpUtilInvalidUnsignedValue);
            // The cast through qint32 makes the number negative, -2147170991. Where long has 64
            // bits, a direct conversion from the unsigned constant would give the positive
            // 2147796305 and the comparison would fail.
            EXPECT_EQ(e.number(), long(qint32(0x8004C551u)));
            EXPECT_EQ(e.source(), QStringLiteral("UTILITY::UnsignedToLong"));
            EXPECT_EQ(e.description(), QStringLiteral("Invalid unsigned value."));
        }
    };
    // 65536 is the first value above the 16-bit range, and -0.5 in the next call lies just below
    // it. Identifier 0x60030004 is slot 5, the same UnsignedToLong reached late-bound.
    expectUnsignedError([] { utility()->UnsignedToLong(65536.0); });
    expectUnsignedError([] {
        QVariantList a{-0.5};
        utility()->Invoke(0x60030004, a);
    });
    // The caller's handling: reported once at the event-handler boundary, program goes on.
    script.answer(vb::vbOK);
    // guarded() returns false when the call raised an error that it has reported. The single box
    // afterwards shows that the error was neither swallowed nor reported twice.
    EXPECT_FALSE(
        ErrorReporter::guarded(QStringLiteral("frmMonitor.Update"), [] { utility()->UnsignedToLong(-1); }));
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("Invalid unsigned value.")));
}

TEST_F(ComponentServer, AfterUnregistrationCreationFailsWithAnErrorTheCallerHandles) {
    ASSERT_TRUE(unregisterLibrary(UtilityFixture::libraryPath()));
    // Without this, utility() below could hand out an object kept from before, and the missing
    // record would go unnoticed.
    releaseShared();
    EXPECT_FALSE(hasValidRecord());
    EXPECT_TRUE(registeredLibrary(classId(ClassKind::Help)).isEmpty());
    // The whole key of the class has to be gone, not just the path in it, so the check is made one
    // level above InprocServer32.
    EXPECT_FALSE(Registry::keyExists(Registry::ClassesRoot,
                                     QStringLiteral("CLSID\\") +
                                         classId(ClassKind::Help).toString(QUuid::WithBraces).toUpper()));
    try {
        utility();
        ADD_FAILURE() << "created without a record";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::CannotCreateObject);
        // The text must name the class identifier, the one thing a reader can look up when no
        // library path is recorded.
        EXPECT_TRUE(
            e.description().contains(classId(ClassKind::Utility).toString(QUuid::WithBraces).toUpper()))
            << e.description().toStdString();
    }
    // Registering again makes the shared object available once more.
    ASSERT_TRUE(registerLibrary(UtilityFixture::libraryPath()));
    // A failed creation must not be remembered: the same accessor that raised the error works as
    // soon as the record is back.
    EXPECT_EQ(utility()->PadHEX(QStringLiteral("1F")), QStringLiteral("001F"));
}

// Covers two ways to fail: a path with nothing there, and a file that exists but is no library.
// Both have to give the same error number and name the path.
TEST_F(ComponentServer, MissingOrUnloadableLibraryGivesAnErrorNamingItsPath) {
    const QString missing = TestEnvironment::dataDir() + QStringLiteral("/gone/libUtility.so");
    const QString broken = TestEnvironment::dataDir() + QStringLiteral("/libBroken.so");
    QDir().mkpath(TestEnvironment::dataDir());
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    // Closing writes the buffered text to disk, so the loader meets a file with content rather
    // than an empty one.
    f.close();

    for (const QString& path : {missing, broken}) {
        SCOPED_TRACE(path.toStdString());
        // Redirects the constants class alone; the other classes keep their good records. The path
        // is written straight into the record because registerLibrary refuses such a path, as
        // checked below.
        ASSERT_TRUE(
            Registry::write(Registry::ClassesRoot, classRecord(ClassKind::Constants), QString(), path));
        // Drops a kept constants object, so that constants() has to follow the redirected record.
        releaseShared();
        try {
            constants();
            ADD_FAILURE() << "created from a bad library";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::CannotCreateObject);
            EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
        }
        QString error;
        // Registration has to fail on the same path and name it, this time through the return
        // value and the error text instead of an exception.
        EXPECT_FALSE(registerLibrary(path, &error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
}

TEST_F(ComponentServer, StartUpRegistersOnlyWhenNoValidRecordExists) {
    // A valid record is kept as it is.
    QString error;
    // The record already names the fixture's library, so the call succeeds although no library
    // lies beside the executable; the second half of the test shows that it would fail if it tried
    // to register.
    EXPECT_TRUE(registerBesideExecutable(&error));
    EXPECT_EQ(registeredLibrary(classId(ClassKind::Registry)), UtilityFixture::libraryPath());

    // Without one, the library beside the executable is registered; the test executable has
    // none beside it, so the error names where it looked.
    ASSERT_TRUE(unregisterLibrary(UtilityFixture::libraryPath()));
    EXPECT_FALSE(registerBesideExecutable(&error));
    EXPECT_TRUE(error.contains(libraryBesideExecutable())) << error.toStdString();
}

TEST_F(ComponentServer, LibraryMayUnloadOnlyWhenNoObjectIsAlive) {
    // Shared objects count as alive, so the final answer could not be Ok while one of them is
    // kept.
    releaseShared();
    {
        Ref<_clsConstants> c = create<_clsConstants>();
        EXPECT_EQ(canUnloadNow(), Status::False);
        // Two Refs now hold one object. Clearing c leaves copy as the last holder, so the library
        // must still say no; the end of the block releases it and the answer turns to Ok.
        Ref<_clsConstants> copy = c;
        c = Ref<_clsConstants>();
        EXPECT_EQ(canUnloadNow(), Status::False);
    }
    EXPECT_EQ(canUnloadNow(), Status::Ok);
}

TEST_F(ComponentServer, SharedObjectsAreCreatedOnceAndKept) {
    // The addresses are compared, so an equal but newly created object would fail. Callers may
    // therefore keep using the pointer until releaseShared() is called.
    _clsUtility* first = utility();
    EXPECT_EQ(utility(), first);
    EXPECT_EQ(dataValidation(), dataValidation());
}

TEST_F(ComponentServer, RegistrationIntoAnUnwritableStoreIsReportedNotAssumed) {
    const QString store = Registry::userFile(Registry::ClassesRoot);
    // The file has to go first, because mkpath cannot create a folder where a file of that name
    // exists.
    ASSERT_TRUE(QFile::remove(store));
    ASSERT_TRUE(QDir().mkpath(store)); // a folder where the file should be
    QString error;
    EXPECT_FALSE(registerLibrary(UtilityFixture::libraryPath(), &error));
    // The message needs both paths: which library was being registered and which store could not
    // be written.
    EXPECT_TRUE(error.contains(UtilityFixture::libraryPath())) << error.toStdString();
    EXPECT_TRUE(error.contains(store)) << error.toStdString();
    // The store must be writable again before TearDown, which registers the library for the next
    // test.
    ASSERT_TRUE(QDir(store).removeRecursively());
}

TEST_F(ComponentServer, RecordOfAnotherCopyGivesWayToTheLibraryBesideTheExecutable) {
    // A program folder with its own copy of the library.
    const QString beside = TestEnvironment::dataDir() + QStringLiteral("/program/libUtility.so");
    ASSERT_TRUE(QDir().mkpath(TestEnvironment::dataDir() + QStringLiteral("/program")));
    // QFile::copy does not overwrite, so a file left in place would make the copy below fail.
    QFile::remove(beside); // left by an earlier repeat in this process
    ASSERT_TRUE(QFile::copy(UtilityFixture::libraryPath(), beside));
    setLibraryBesideExecutable(beside);
    // Undoes the redirection in its destructor, because a failing ASSERT leaves the test body
    // early and would skip a plain call at the end.
    struct Restore {
        ~Restore() { setLibraryBesideExecutable(QString()); }
    } restore;

    EXPECT_FALSE(hasValidRecord()); // the record names the build's copy, not this one
    QString error;
    ASSERT_TRUE(registerBesideExecutable(&error)) << error.toStdString();
    EXPECT_EQ(registeredLibrary(classId(ClassKind::Utility)), beside);
    EXPECT_TRUE(hasValidRecord());
    // An object kept from the other copy would answer just as well, so it is dropped to make the
    // next call create one through the new record.
    releaseShared();
    EXPECT_EQ(utility()->PadHEX(QStringLiteral("7")), QStringLiteral("0007"));
}

TEST_F(ComponentServer, LateBoundCallsWriteOutputsBack) {
    // A QList<bool> has to be wrapped with QVariant::fromValue. It starts with 16 false elements,
    // so the all-true list that -1 gives can only come from the call writing back.
    QVariantList bits{-1, QVariant::fromValue(QList<bool>(16, false))};
    EXPECT_FALSE(utility()->Invoke(0x60030005, bits).isValid()); // a method without a result
    EXPECT_EQ(qvariant_cast<QList<bool>>(bits[1]), QList<bool>(16, true));
    // Feeds the written array into slot 10, which gives 65535 and not -1: the sum of the 16 bits
    // is read as unsigned.
    QVariantList sum{bits[1]};
    EXPECT_EQ(utility()->InvokeSlot(10, sum).toInt(), 65535);

    ASSERT_TRUE(Registry::write(Registry::CurrentUser, QStringLiteral("Software\\Late"), QStringLiteral("V"),
                                QStringLiteral("text")));
    // The fourth argument is only a place for the output. The call's own result says whether the
    // value was found, and the text comes back in read[3].
    QVariantList read{Registry::CurrentUser, QStringLiteral("Software\\Late"), QStringLiteral("V"),
                      QString()};
    EXPECT_TRUE(registry()->Invoke(0x60030000, read).toBool());
    EXPECT_EQ(read[3].toString(), QStringLiteral("text"));
}

namespace {

/// What a call gave: its result and its arguments afterwards, or the error it raised.
QVariantList outcome(const std::function<QVariant(QVariantList&)>& call, QVariantList args) {
    try {
        const QVariant result = call(args);
        // The arguments follow the result after the call has changed them, so comparing two
        // outcomes covers the outputs too. Since args is a copy, the caller's list stays as it was
        // for the other call.
        return QVariantList{result} + args;
    } catch (const RuntimeError& e) {
        // An error becomes a one-element list, so two calls that raise the same number match.
        // Source and description take no part in the comparison.
        return {QStringLiteral("error %1").arg(e.number())};
    }
}

// Expected behaviour of one slot, written as a typed call that stores its outputs in the same
// argument positions as the late-bound call.
struct SlotCase {
    int slot;
    QVariantList args;
    /// The typed call of the method the interface has at `slot`, on the same arguments.
    std::function<QVariant(QVariantList&)> typed;
};

// Compares a whole dispatch table with typed calls. The method count must equal the number of
// cases, so a method added to an interface fails here until it gets a case of its own.
void expectSlotsMatchTypedCalls(ClassKind kind, const std::vector<SlotCase>& cases) {
    Ref<IDispatchObject> o = createDispatch(kind);
    EXPECT_EQ(o->MethodCount(), int(cases.size())) << className(kind).toStdString();
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(className(kind).toStdString() + " slot " + std::to_string(c.slot));
        const QVariantList late = outcome([&](QVariantList& a) { return o->InvokeSlot(c.slot, a); }, c.args);
        EXPECT_EQ(late, outcome(c.typed, c.args));
    }
}

} // namespace

// Each slot of a dispatch table runs the method the interface has at that place: two entries
// swapped give another method's result for at least one of the arguments below.
TEST_F(ComponentServer, EverySlotRunsTheMethodAtItsPlaceInTheInterface) {
    using Check = bool (_clsDataValidation::*)(const QString&, QString&);
    // The order is that of the interface: entry i belongs to slot i + 1. Moving an entry changes
    // which slot it is compared with.
    const Check checks[] = {&_clsDataValidation::IsInteger,       &_clsDataValidation::IsFloat,
                            &_clsDataValidation::IsLong,          &_clsDataValidation::IsPositiveInteger,
                            &_clsDataValidation::IsPositiveFloat, &_clsDataValidation::IsPositiveLong,
                            &_clsDataValidation::IsScaledInteger, &_clsDataValidation::IsScaledLong};
    // Eight checks with a yes-or-no verdict cannot all be told apart by the verdict on one text,
    // so the full table is compared again for every text in this list.
    for (const char* input : {"-1.5", "70000", "-3", "1.25", "abc", "3000000000", "0"}) {
        std::vector<SlotCase> cases;
        for (int i = 0; i < int(std::size(checks)); ++i) {
            // The lambda runs after this loop has ended, so i is captured by value. The array
            // checks outlives the call and can be captured by reference.
            cases.push_back({i + 1, {QString::fromLatin1(input), QString()}, [&, i](QVariantList& a) {
                                 QString error;
                                 const bool ok = (dataValidation()->*checks[i])(a[0].toString(), error);
                                 a[1] = error;
                                 return QVariant(ok);
                             }});
        }
        expectSlotsMatchTypedCalls(ClassKind::DataValidation, cases);
    }

    _clsUtility* u = utility();
    // Not symmetric on purpose: with element i worth 2 to the power i, elements 0 and 2 give 1 + 4
    // = 5, while reading from the other end would give a different number.
    const QList<bool> five = {true,  false, true,  false, false, false, false, false,
                              false, false, false, false, false, false, false, false};
    expectSlotsMatchTypedCalls(
        ClassKind::Utility,
        {
            {1,
             {QStringLiteral("A-1")},
             [u](QVariantList& a) { return QVariant(u->IsAlphabetic(a[0].toString())); }},
            {2,
             {QStringLiteral("1.5"), 3},
             [u](QVariantList& a) {
                 return QVariant(u->ChangeDataLocale(a[0].toString(), qint16(a[1].toInt())));
             }},
            {3,
             {QStringLiteral("0.125"), 2},
             [u](QVariantList& a) {
                 return QVariant(u->ChangeIndividualResolution(a[0].toString(), qint16(a[1].toInt())));
             }},
            {4, {-2}, [u](QVariantList& a) { return QVariant(u->LongToUnsigned(a[0].toInt())); }},
            {5, {40000.0}, [u](QVariantList& a) { return QVariant(u->UnsignedToLong(a[0].toDouble())); }},
            {6,
             {5, QVariant::fromValue(QList<bool>(16, false))},
             [u](QVariantList& a) {
                 // Starts from the same 16 false elements that the late-bound call gets, then goes
                 // back into a[1], where that call leaves its output.
                 QList<bool> bits(16, false);
                 u->LongToBinArray16(a[0].toInt(), bits);
                 a[1] = QVariant::fromValue(bits);
                 // An invalid QVariant stands for a method without a result, which is what
                 // InvokeSlot returns for one.
                 return QVariant();
             }},
            {7, {-5}, [u](QVariantList& a) { return QVariant(u->LongToBin(a[0].toInt())); }},
            {8, {-5}, [u](QVariantList& a) { return QVariant(u->LongToBin32(a[0].toInt())); }},
            {9,
             {QStringLiteral("1101")},
             [u](QVariantList& a) { return QVariant(u->BinToLong(a[0].toString())); }},
            {10,
             {QVariant::fromValue(five)},
             [u](QVariantList& a) {
                 return QVariant(u->BinArray16ToLong(qvariant_cast<QList<bool>>(a[0])));
             }},
            {11, {}, [u](QVariantList&) { return QVariant(u->UNDEFINEVARIABLEWARNING()); }},
            {12,
             {QStringLiteral("0012")},
             [u](QVariantList& a) { return QVariant(u->ConvertIOToHEX(a[0].toString())); }},
            {13,
             {QStringLiteral("C:\\Work/Axis1.qdx")},
             [u](QVariantList& a) { return QVariant(u->GetFileTitle(a[0].toString())); }},
            {14,
             {QStringLiteral("/work/Axis1.qdx")},
             [u](QVariantList& a) { return QVariant(u->GetProjectName(a[0].toString())); }},
            {15,
             {QStringLiteral("1F")},
             [u](QVariantList& a) { return QVariant(u->IsHEX(a[0].toString())); }},
            {16,
             {QStringLiteral("G")},
             [u](QVariantList& a) { return QVariant(u->IsHEXChar(a[0].toString())); }},
            {17,
             {QStringLiteral("B")},
             [u](QVariantList& a) { return QVariant(u->HEXToInt(a[0].toString())); }},
            {18,
             {QStringLiteral("B")},
             [u](QVariantList& a) { return QVariant(u->PadHEX(a[0].toString())); }},
            {19, {}, [u](QVariantList&) { return QVariant(u->GetDecimalSeparator()); }},
        });

    _clsConstants* k = constants();
    expectSlotsMatchTypedCalls(ClassKind::Constants,
                               {
                                   {1, {}, [k](QVariantList&) { return QVariant(k->HKEY_CLASSES_ROOT()); }},
                                   {2, {}, [k](QVariantList&) { return QVariant(k->HKEY_LOCAL_MACHINE()); }},
                                   {3, {}, [k](QVariantList&) { return QVariant(k->Pi()); }},
                                   {4, {}, [k](QVariantList&) { return QVariant(k->RegRootBorvena()); }},
                                   {5, {}, [k](QVariantList&) { return QVariant(k->MsgTitle()); }},
                                   {6, {}, [k](QVariantList&) { return QVariant(k->PeltaIIKey()); }},
                               });

    // Help: what each slot opens.
    {
        Ref<IDispatchObject> o = createDispatch(ClassKind::Help);
        _clsHelp* h = help();
        // Entry 0 belongs to slot 1, hence the slot - 1 below. These calls give no result to
        // compare, so the addresses they open are compared instead.
        const std::function<void()> typed[] = {[h] { h->LaunchHelpFile(); },
                                               [h] { h->LaunchQX410HelpFile(7, 0); },
                                               [h] { h->LaunchHomePage(); }, [h] { h->SearchHelpFile(); }};
        ASSERT_EQ(o->MethodCount(), int(std::size(typed)));
        for (int slot = 1; slot <= int(std::size(typed)); ++slot) {
            SCOPED_TRACE("clsHelp slot " + std::to_string(slot));
            // Starts a fresh list of opened addresses. It is done before each of the two calls, so
            // that either list holds the addresses of one call only.
            UtilityFixture::install();
            // Every slot gets the two arguments, although only the second typed call takes any, so
            // one list serves the whole loop.
            QVariantList args{7, 0};
            o->InvokeSlot(slot, args);
            const QList<QUrl> late = UtilityFixture::openedUrls();
            UtilityFixture::install();
            typed[slot - 1]();
            EXPECT_EQ(late, UtilityFixture::openedUrls());
        }
    }

    // The registry's readers on a value that is there, short and as long as only the long reader
    // takes; the writers on a key of their own.
    _clsRegistry* r = registry();
    const qint32 root = Registry::CurrentUser;
    const QString key = QStringLiteral("Software\\SlotCheck");
    for (const QString& value : {QStringLiteral("12"), QString(255, QLatin1Char('x'))}) {
        // The value must exist before the table is compared, since slots 1, 2, 3 and 6 read it.
        // Slot 4 writes to W, so V stays unchanged for both calls of each reader.
        ASSERT_TRUE(r->WriteStringToRegistry(root, key, QStringLiteral("V"), value));
        expectSlotsMatchTypedCalls(
            ClassKind::Registry,
            {
                {1,
                 {root, key, QStringLiteral("V"), QString()},
                 [r](QVariantList& a) {
                     // The typed output starts empty, as the late-bound one does, and is stored
                     // even when the read fails. What a reader leaves behind on failure is
                     // therefore compared as well.
                     QString out;
                     const bool ok =
                         r->GetStringKeyValue(a[0].toInt(), a[1].toString(), a[2].toString(), out);
                     a[3] = out;
                     return QVariant(ok);
                 }},
                {2,
                 {root, key, QStringLiteral("V"), QVariant()},
                 [r](QVariantList& a) {
                     QVariant out;
                     const bool ok =
                         r->GetStringKeyValueVariant(a[0].toInt(), a[1].toString(), a[2].toString(), out);
                     a[3] = out;
                     return QVariant(ok);
                 }},
                {3,
                 {root, key, QStringLiteral("V"), QString()},
                 [r](QVariantList& a) {
                     QString out;
                     const bool ok =
                         r->GetStringKeyValueLong(a[0].toInt(), a[1].toString(), a[2].toString(), out);
                     a[3] = out;
                     return QVariant(ok);
                 }},
                {4,
                 {root, key, QStringLiteral("W"), QStringLiteral("34")},
                 [r](QVariantList& a) {
                     return QVariant(r->WriteStringToRegistry(a[0].toInt(), a[1].toString(), a[2].toString(),
                                                              a[3].toString()));
                 }},
                {5,
                 {key + QStringLiteral("\\Sub"), root},
                 [r](QVariantList& a) { return QVariant(r->CreateKey(a[0].toString(), a[1].toInt())); }},
                {6,
                 {root, key, QStringLiteral("V")},
                 [r](QVariantList& a) {
                     return r->QueryValue(a[0].toInt(), a[1].toString(), a[2].toString());
                 }},
                {7,
                 {0, QStringLiteral("x"), QVariant()},
                 [r](QVariantList& a) {
                     QVariant out;
                     const qint32 status = r->QueryValueEx(a[0].toInt(), a[1].toString(), out);
                     a[2] = out;
                     return QVariant(status);
                 }},
            });
    }
    // Removes the key once both values have been tried, so other tests do not meet it.
    Registry::removeKey(root, key);
}
