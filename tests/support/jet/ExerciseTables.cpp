/*
 * Builds the seven tables of a made-up exercise database for the Jet writer: categories,
 * exercises, their items, analysis rules with conditions, pictures and a one-row version table.
 * Each row lists its values in the order of its table's columns, so the optional MaxPoints and
 * MaxSeconds pair is added to the columns and to every exercise row under the same flag. AutoLong
 * ids are filled in by hand from 1, and items, rules, conditions and pictures point back to ids
 * computed in the same loops, so the counts in the content decide every id.
 */
#include "ExerciseTables.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

namespace kivtest::jet {

// Each call encodes the same solid green image into memory through a QBuffer, so every picture row
// gets the same bytes.
QByteArray SamplePicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before QImage::save can write into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<Table> ExerciseTables(const ExerciseContent &content)
{
    // Two fixed categories, ids 1 and 2; the exercises pick theirs with 1 + m % 2, so odd
    // exercises land in 2 and even ones in 1.
    Table category{QStringLiteral("Category"),
                   {{QStringLiteral("id"), ColumnType::AutoLong}, {QStringLiteral("name"), ColumnType::Text}},
                   {{1, QStringLiteral("Word")}, {2, QStringLiteral("Excel")}}};

    Table modules{QStringLiteral("ExpertModule"),
                  {{QStringLiteral("id"), ColumnType::AutoLong},
                   {QStringLiteral("Category"), ColumnType::Long},
                   {QStringLiteral("ParentModule"), ColumnType::Long},
                   {QStringLiteral("SortIndex"), ColumnType::Long},
                   {QStringLiteral("Title"), ColumnType::Text},
                   {QStringLiteral("DefName"), ColumnType::Text, 50}},
                  {}};
    // The two extra columns sit between DefName and Comment; the row loop adds its two values at
    // the same place, or every later value would fall into the wrong column.
    if (!content.OldModuleFields)
        modules.Columns += {{QStringLiteral("MaxPoints"), ColumnType::Long}, {QStringLiteral("MaxSeconds"), ColumnType::Long}};
    modules.Columns += {{QStringLiteral("Comment"), ColumnType::Text},
                        {QStringLiteral("CreateDateTime"), ColumnType::DateTime},
                        {QStringLiteral("ChangeDateTime"), ColumnType::DateTime},
                        {QStringLiteral("ParentModuleDefList"), ColumnType::Text}};
    // One fixed time for both creation and change, so the written file does not depend on the
    // clock.
    const QDateTime created(QDate(2004, 5, 6), QTime(7, 8, 9));
    // With the default Modules = 3: ids 1..3, categories 2, 1, 2, SortIndex 2, 1, 0, titles "Übung
    // 1".., and with the new fields MaxPoints 10, 20, 30 and MaxSeconds 60.
    for (int m = 1; m <= content.Modules; ++m) {
        // Sort order runs backwards, so that the view's order differs from the file's.
        QVariantList row{m, 1 + m % 2, 0, content.Modules - m, QStringLiteral("Übung %1").arg(m),
                         QStringLiteral("Auswahl")};
        if (!content.OldModuleFields)
            row += {10 * m, 60};
        // Comment and ParentModuleDefList stay NULL.
        row += {QVariant(), created, created, QVariant()};
        modules.Rows.append(row);
    }

    Table items{QStringLiteral("ExpertModuleItem"),
                {{QStringLiteral("id"), ColumnType::AutoLong},
                 {QStringLiteral("Module"), ColumnType::Long},
                 {QStringLiteral("DefName"), ColumnType::Text, 50},
                 {QStringLiteral("Value"), ColumnType::Memo},
                 {QStringLiteral("PosLeft"), ColumnType::Long},
                 {QStringLiteral("PosTop"), ColumnType::Long},
                 {QStringLiteral("PosWidth"), ColumnType::Long},
                 {QStringLiteral("PosHeight"), ColumnType::Long}},
                {}};
    Table images{QStringLiteral("Images"),
                 {{QStringLiteral("id"), ColumnType::AutoLong},
                  {QStringLiteral("FileName"), ColumnType::Text, 50},
                  {QStringLiteral("Image"), ColumnType::Binary},
                  {QStringLiteral("ModuleItem"), ColumnType::Long}},
                 {}};
    const QByteArray picture = SamplePicture();
    // Item ids keep counting across exercises: with Items = 2, exercise 1 gets items 1 and 2 and
    // exercise 2 gets 3 and 4, that is (m - 1) * Items + i.
    int itemId = 0;
    for (int m = 1; m <= content.Modules; ++m) {
        for (int i = 1; i <= content.Items; ++i) {
            ++itemId;
            // Item i sits at left 10i and top 20i, 100 by 25 pixels; the value mixes non-ASCII
            // letters into the text, for example "Inhalt 2.1 – Größe".
            items.Rows.append({itemId, m, QStringLiteral("Feld%1").arg(i),
                               QStringLiteral("Inhalt %1.%2 – Größe").arg(m).arg(i), 10 * i, 20 * i, 100, 25});
            // Only the first item of each exercise gets a picture; the picture row reuses the
            // item's id and points to it through ModuleItem, named bild1.png, bild2.png and so on.
            if (content.WithPictures && i == 1)
                images.Rows.append({itemId, QStringLiteral("bild%1.png").arg(m), picture, itemId});
        }
    }

    Table rules{QStringLiteral("Analyse"),
                {{QStringLiteral("id"), ColumnType::AutoLong},
                 {QStringLiteral("Module"), ColumnType::Long},
                 {QStringLiteral("ResultType"), ColumnType::Long},
                 {QStringLiteral("Trial"), ColumnType::Long},
                 {QStringLiteral("PointsFunc"), ColumnType::Long},
                 {QStringLiteral("Points"), ColumnType::Long},
                 {QStringLiteral("FBText"), ColumnType::Memo},
                 {QStringLiteral("CompactResult"), ColumnType::Text},
                 {QStringLiteral("DetailMinPoints"), ColumnType::Long},
                 {QStringLiteral("SortIndex"), ColumnType::Long}},
                {}};
    Table conditions{QStringLiteral("AnalyseItem"),
                     {{QStringLiteral("id"), ColumnType::AutoLong},
                      {QStringLiteral("Analyse"), ColumnType::Long},
                      {QStringLiteral("Combine"), ColumnType::Long},
                      {QStringLiteral("DefName"), ColumnType::Text, 50},
                      {QStringLiteral("Compare"), ColumnType::Text, 50},
                      {QStringLiteral("Value"), ColumnType::Text},
                      {QStringLiteral("Points"), ColumnType::Long}},
                     {}};
    // Each exercise gets two rules: id 2m - 1 with ResultType 0 and "Leider falsch.", and id 2m
    // with ResultType 1, Points -1 and "Richtig!". The single condition, id 2m, belongs to rule 2m
    // and compares Feld1 with "Antwort m" for 10m points; for m = 2 that gives rules 3 and 4 and
    // condition 4 worth 20.
    for (int m = 1; m <= content.Modules; ++m) {
        rules.Rows.append({2 * m - 1, m, 0, 1, 0, 0, QStringLiteral("Leider falsch."), QVariant(), 0, 1});
        rules.Rows.append({2 * m, m, 1, 1, 0, -1, QStringLiteral("Richtig!"), QVariant(), 0, 1});
        conditions.Rows.append({2 * m, 2 * m, 0, QStringLiteral("Feld1"), QStringLiteral("="),
                                QStringLiteral("Antwort %1").arg(m), 10 * m});
    }

    // One row holding the content's type and version, by default "KivExpert" and 2.
    Table info{QStringLiteral("DBInfo"),
               {{QStringLiteral("DBType"), ColumnType::Text, 50}, {QStringLiteral("DBVersion"), ColumnType::Long}},
               {{content.DbType, content.DbVersion}}};
    return {category, modules, items, rules, conditions, images, info};
}

} // namespace kivtest::jet
