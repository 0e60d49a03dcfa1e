/*
 * Supplies what the flexible I/O group does differently within the common property-grid transfers.
 * Each transfer runs beforeTransfer first, and heldBack then relies on the answer kept there for
 * every row. Rows shared with the over-travel group leave by two routes: applied edits go through
 * passValuesTo for the listed Pns, while an upload copies all matching rows and redraws both
 * windows.
 */
#include "groups/clsPL2FlexibleIO.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "groups/SiblingRefresh.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"

const QStringList& clsPL2FlexibleIO::Parameters() {
    static const QStringList ids = {
        QStringLiteral("Pn803"), QStringLiteral("Pn804"), QStringLiteral("Pn805"), QStringLiteral("Pn806"),
        QStringLiteral("Pn807"), QStringLiteral("Pn808"), QStringLiteral("Pn809"), QStringLiteral("Pn80A"),
        QStringLiteral("Pn80B"), QStringLiteral("Pn80C"), QStringLiteral("Pn80D"), QStringLiteral("Pn80E"),
        QStringLiteral("Pn80F"), QStringLiteral("Pn810"), QStringLiteral("Pn811"), QStringLiteral("Pn812"),
        QStringLiteral("Pn813"), QStringLiteral("Pn814"), QStringLiteral("Pn815"), QStringLiteral("Pn816"),
        QStringLiteral("Pn817"), QStringLiteral("Pn818"), QStringLiteral("Pn833"), QStringLiteral("Pn834")};
    return ids;
}

clsPL2FlexibleIO::clsPL2FlexibleIO(clsPL2Project& project, const WindowFactory& makeWindow)
    : PropertyGroup(
          project, {QStringLiteral("FlexibleIO"), QStringLiteral("Flexible I/O Configuration"), Parameters()},
          makeWindow) {
    // Which firmware rows the module has is known only online: the open window follows each
    // change (a closed one asks when it shows).
    connect(&project.session(), &Session::onlineChanged, this, [this] {
        if (PropertiesWindow* window = madeGroupWindow(); window && window->isLoaded())
            window->UpdateFlexibleIOGrid();
    });
}

void clsPL2FlexibleIO::LetBlockMatrix(const BlockMatrix& matrix) {
    PropertyGroupFrame::LetBlockMatrix(matrix);
}

void clsPL2FlexibleIO::PostUpload() {
    refreshForSibling(Window());
}

void clsPL2FlexibleIO::beforeTransfer() {
    clsPL2Pelta2* pelta2 = Project().session().Pelta2();
    // Without a device object the answer is false, so Pn833 and Pn834 are held back as on older
    // firmware.
    blnNewOptionVersion = pelta2 && pelta2->IsOptionVersionNewOnLink();
}

bool clsPL2FlexibleIO::heldBack(int row) const {
    if (blnNewOptionVersion)
        return false;
    const QString pn = cell(ParameterColumn::Pn, row);
    return pn == QLatin1String("Pn833") || pn == QLatin1String("Pn834");
}

void clsPL2FlexibleIO::afterUpload() {
    UpdateOtherBlockMatrices();
}

void clsPL2FlexibleIO::beforeShow() {
    if (Window())
        Window()->UpdateFlexibleIOGrid();
}

void clsPL2FlexibleIO::valuesApplied(const QStringList& pns) {
    passValuesTo(Project().OverTravel(), pns);
}

void clsPL2FlexibleIO::UpdateOverTravelBlockMatrix() {
    // The over-travel table is copied, changed and handed back whole, so its rows without a
    // counterpart here keep their cells.
    if (OverTravelItem* overTravel = Project().OverTravel())
        overTravel->LetBlockMatrix(withOwnValues(overTravel->GetBlockMatrix()));
}

void clsPL2FlexibleIO::UpdateOtherBlockMatrices() {
    UpdateEditorBlockMatrix();
    UpdateOverTravelBlockMatrix();
    // The frame's version is named because the override here would mark unapplied edits as pending
    // again, although the upload has just replaced them.
    PropertyGroupFrame::PostUpload();
    if (OverTravelItem* overTravel = Project().OverTravel())
        overTravel->PostUpload();
}
