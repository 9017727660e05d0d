/*
 * Holds the fixed list of recorder models and finds a model by name. The list is a function-local
 * static, built once on the first call and kept until the program ends. The reference that
 * recorderCatalogue returns and the pointers that findRecorderModel hands out therefore stay valid
 * and must not be freed. Lookups go through the same static list, so they see exactly the order
 * the combo boxes list.
 */
#include "calculator/RecorderCatalogue.h"

// The language runs a function-local static's initialisation once, even when the first calls come
// from several threads at the same time. Every later call returns the same vector.
const QVector<RecorderModel>& recorderCatalogue()
{
    // Names encode the channel count (first two digits) and the product variant; "P" units add PoE ports
    // and share the limits of their base model.
    static const QVector<RecorderModel> models{
        {QStringLiteral("KX-N0401"), 4, 20480},    {QStringLiteral("KX-N0401P"), 4, 20480},
        {QStringLiteral("KX-N0402"), 4, 20480},    {QStringLiteral("KX-N0404"), 4, 40960},
        {QStringLiteral("KX-N0404P"), 4, 40960},   {QStringLiteral("KX-N0408"), 4, 40960},
        {QStringLiteral("KX-N0801"), 8, 40960},    {QStringLiteral("KX-N0801P"), 8, 40960},
        {QStringLiteral("KX-N0802"), 8, 40960},    {QStringLiteral("KX-N0804"), 8, 81920},
        {QStringLiteral("KX-N0804P"), 8, 81920},   {QStringLiteral("KX-N0808"), 8, 81920},
        {QStringLiteral("KX-N0808P"), 8, 81920},   {QStringLiteral("KX-N0904"), 9, 92160},
        {QStringLiteral("KX-N0904P"), 9, 92160},   {QStringLiteral("KX-N1601"), 16, 81920},
        {QStringLiteral("KX-N1602"), 16, 81920},   {QStringLiteral("KX-N1602P"), 16, 81920},
        {QStringLiteral("KX-N1604"), 16, 81920},   {QStringLiteral("KX-N1608"), 16, 163840},
        {QStringLiteral("KX-N1608P"), 16, 163840}, {QStringLiteral("KX-N1616"), 16, 163840},
        {QStringLiteral("KX-N1616P"), 16, 163840}, {QStringLiteral("KX-N3204"), 32, 98304},
        {QStringLiteral("KX-N3208"), 32, 98304},   {QStringLiteral("KX-N3216"), 32, 327680},
        {QStringLiteral("KX-N3216P"), 32, 327680}, {QStringLiteral("KX-N3224"), 32, 327680},
        {QStringLiteral("KX-N3232"), 32, 327680},  {QStringLiteral("KX-N4816"), 48, 327680},
        {QStringLiteral("KX-N4824"), 48, 327680},  {QStringLiteral("KX-N4832"), 48, 327680},
        {QStringLiteral("KX-N6416"), 64, 327680},  {QStringLiteral("KX-N6424"), 64, 327680},
        {QStringLiteral("KX-N6432"), 64, 327680},  {QStringLiteral("KX-N6448"), 64, 327680},
    };
    return models;
}

const RecorderModel* findRecorderModel(const QString& name)
{
    // This is a linear scan in catalogue order. The QString comparison is exact and
    // case-sensitive, so a lower-case name or one with trailing spaces yields nullptr. If two
    // entries had the same name, the first one listed would win.
    for (const RecorderModel& model : recorderCatalogue()) {
        if (model.name == name)
            return &model;
    }
    return nullptr;
}
