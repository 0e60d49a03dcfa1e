/*
 * Checks the constants and resources classes against the values that the program's own registry
 * code uses. The root handles and key texts are fed into a write through the library and read back
 * through Registry, which shows that both sides address the same store.
 */
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Utility;

class ConstantsAndResources : public UtilityTest {
protected:
    ScriptedMessages script; // the resource check shows nothing on this platform
};

TEST_F(ConstantsAndResources, RootTextsConvertToTheHandlesTheRegistryTakes) {
    const qint32 classes = constants()->HKEY_CLASSES_ROOT().toInt();
    const qint32 machine = constants()->HKEY_LOCAL_MACHINE().toInt();
    // Compared as unsigned because the handles are negative as qint32: 0x80000002 is -2147483646.
    EXPECT_EQ(quint32(classes), 0x80000000u);
    EXPECT_EQ(quint32(machine), 0x80000002u);

    // A caller that takes the root from here reaches the same store as the program's own calls.
    const QString key = constants()->RegRootBorvena() + constants()->PeltaIIKey();
    EXPECT_EQ(key, Registry::programKey());
    ASSERT_TRUE(
        registry()->WriteStringToRegistry(machine, key, QStringLiteral("Rate"), QStringLiteral("38400")));
    // Reads with the program's own root and key. The fallback is empty, so a write that went
    // elsewhere cannot pass.
    EXPECT_EQ(
        Registry::readOr(Registry::LocalMachine, Registry::programKey(), QStringLiteral("Rate"), QString()),
        QStringLiteral("38400"));
}

TEST_F(ConstantsAndResources, TitlesPiAndTheResourceCheck) {
    EXPECT_EQ(constants()->MsgTitle(), constants()->PeltaIIKey());
    EXPECT_EQ(constants()->MsgTitle(), QStringLiteral("Quindalore"));
    EXPECT_DOUBLE_EQ(constants()->Pi(), M_PI);
    Ref<_clsResources> resources = create<_clsResources>();
    EXPECT_TRUE(resources->CheckSystemResourcesForLimit());
    EXPECT_TRUE(script.boxes().isEmpty());
}
