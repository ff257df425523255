/*
 * Runs the label-structure pass over three starting points: a file opened the usual way, one whose
 * built-in templates were then edited or deleted, and an in-memory database with older, narrower
 * tables. The first test pins what the pass leaves behind and that a repeat changes nothing. The
 * second calls the seeding step by itself to show which user changes it keeps and what it puts
 * back. The totals of 19 templates and 83 elements are repeated in the legacy upgrade test, so a
 * new built-in template means changing both files.
 */
#include "schema_fixture.h"

namespace {

using LabelsStructureTest = SchemaTest;

TEST_F(LabelsStructureTest, BuiltInTemplatesWithTheirElements) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaEtiquetas(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates")), 19);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_template_elements")), 83);
  // This count and the next work as a pair: the first shows that the simple 40x30 template is a
  // default, the second that no other template is.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE is_default = 1 AND id = "
                                      "'sys_tpl_40x30_simples'")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE is_default = 1")), 1);
  // All the conditions sit in one WHERE, so a single template with, say, another gap would bring
  // the count down to 18.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE is_system = 1 AND active = 1 AND "
                                      "cut_mode = 'NONE' AND feed_mode = 'GAP_LABEL' AND gap_mm = 3.0")),
            19);
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA table_info(label_templates)")).size(), 40);
  const auto sheet =
      db->rawQuery(QStringLiteral("SELECT * FROM label_templates WHERE id = 'sys_tpl_pimaco_6080_10etiq'")).first();
  EXPECT_EQ(sheet.value(QStringLiteral("uuid")).toString(), QStringLiteral("e0000001-0000-0000-0000-000000000019"));
  EXPECT_DOUBLE_EQ(sheet.value(QStringLiteral("margin_top_mm")).toDouble(), 21.2);
  EXPECT_DOUBLE_EQ(sheet.value(QStringLiteral("horizontal_gap_mm")).toDouble(), 3.4);
  EXPECT_EQ(sheet.value(QStringLiteral("printer_type")).toString(), QStringLiteral("DESKTOP_A4"));
  EXPECT_EQ(sheet.value(QStringLiteral("created_by_user_id")).toString(), QStringLiteral("SYSTEM"));

  const auto promo = db->rawQuery(QStringLiteral(
      "SELECT * FROM label_template_elements WHERE template_id = 'sys_tpl_60x40_promocao' ORDER BY z_index"));
  // Stops the test here if elements are missing, since the checks below index up to promo[3]. The
  // positions hold because the query orders by z_index.
  ASSERT_EQ(promo.size(), 5);
  EXPECT_EQ(promo[0].value(QStringLiteral("element_type")).toString(), QStringLiteral("TEXT"));
  EXPECT_EQ(promo[0].value(QStringLiteral("static_text")).toString(), QStringLiteral("★ OFERTA ESPECIAL ★"));
  EXPECT_TRUE(promo[0].value(QStringLiteral("field_key")).isNull());
  EXPECT_EQ(promo[0].value(QStringLiteral("barcode_format")).toString(), QStringLiteral("EAN_13"));  // fallback
  EXPECT_EQ(promo[2].value(QStringLiteral("visibility_rule")).toString(), QStringLiteral("ONLY_IF_PROMO"));
  EXPECT_EQ(promo[2].value(QStringLiteral("font_weight")).toString(), QStringLiteral("NORMAL"));
  EXPECT_DOUBLE_EQ(promo[3].value(QStringLiteral("x_mm")).toDouble(), 28.0);
  EXPECT_EQ(promo[3].value(QStringLiteral("text_align")).toString(), QStringLiteral("RIGHT"));
  EXPECT_NE(promo[0].value(QStringLiteral("id")), promo[0].value(QStringLiteral("uuid")));

  // Taken after one complete pass, so the comparison below shows that running it again on an
  // up-to-date database writes nothing the fingerprint covers.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaEtiquetas(*db);
  EXPECT_EQ(fingerprint(*db), once);
}

TEST_F(LabelsStructureTest, UserEditsSurviveAndMissingTemplatesReturn) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaEtiquetas(*db);
  db->execute(
      QStringLiteral("UPDATE label_templates SET name = 'Minha etiqueta', active = 0 WHERE id = "
                     "'sys_tpl_40x30_barcode'"));
  // Removes one element but keeps its template row. The seeding must leave this template as the
  // user has it, so the element is not expected back and two remain.
  db->execute(
      QStringLiteral("DELETE FROM label_template_elements WHERE template_id = 'sys_tpl_40x30_barcode' AND "
                     "z_index = 0"));
  // Read before the delete, as the cascade removes these rows along with their template.
  const auto oldIds = db->rawQuery(
      QStringLiteral("SELECT id FROM label_template_elements WHERE template_id = 'sys_tpl_60x40_promocao'"));
  db->execute(QStringLiteral("DELETE FROM label_templates WHERE id = 'sys_tpl_60x40_promocao'"));  // cascades
  // With no elements left over, the five found after seeding can only be newly written ones.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_template_elements WHERE template_id = "
                                      "'sys_tpl_60x40_promocao'")),
            0);
  DatabaseMigrations::semearOuSincronizarModelosPadrao(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE name = 'Minha etiqueta' AND active = "
                                      "0")),
            1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_template_elements WHERE template_id = "
                                      "'sys_tpl_40x30_barcode'")),
            2);
  const auto newIds = db->rawQuery(
      QStringLiteral("SELECT id FROM label_template_elements WHERE template_id = 'sys_tpl_60x40_promocao'"));
  EXPECT_EQ(newIds.size(), 5);
  // Rows hold just the id, so this shows that a restored template gets fresh element ids and not
  // its former ones.
  for (const auto& row : newIds) EXPECT_FALSE(oldIds.contains(row));
}

TEST_F(LabelsStructureTest, OlderTablesGainTheirColumns) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("CREATE TABLE produtos (id TEXT PRIMARY KEY)"));
  // This form has 26 columns, against the 40 checked above; border_color, border_offset_mm and
  // feed_mode are among those the pass must add.
  db->execute(
      QStringLiteral("CREATE TABLE label_templates (id TEXT PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, company_id "
                     "TEXT, name TEXT NOT NULL, description TEXT, template_type TEXT, paper_type TEXT, "
                     "printer_type TEXT, width_mm REAL NOT NULL, height_mm REAL NOT NULL, margin_top_mm REAL, "
                     "margin_bottom_mm REAL, margin_left_mm REAL, margin_right_mm REAL, columns INTEGER, rows "
                     "INTEGER, horizontal_gap_mm REAL, vertical_gap_mm REAL, orientation TEXT, is_default "
                     "INTEGER, is_system INTEGER, active INTEGER, created_at TEXT, created_by_user_id TEXT, "
                     "updated_at TEXT, updated_by_user_id TEXT)"));
  // Inserted before the pass, so the checks on 'mine' show that added columns also get their
  // defaults in rows that already exist.
  db->execute(
      QStringLiteral("INSERT INTO label_templates (id, uuid, name, width_mm, height_mm) VALUES ('mine', 'u', "
                     "'Minha', 10, 10)"));
  db->execute(QStringLiteral(
      "CREATE TABLE label_print_jobs (id TEXT PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
      "terminal_id TEXT, printer_name TEXT NOT NULL, printer_type TEXT NOT NULL, created_at TEXT NOT NULL)"));
  DatabaseMigrations::garantirEstruturaEtiquetas(*db);
  const auto mine = db->rawQuery(QStringLiteral("SELECT * FROM label_templates WHERE id = 'mine'")).first();
  EXPECT_EQ(mine.value(QStringLiteral("border_color")).toString(), QStringLiteral("#000000"));
  EXPECT_DOUBLE_EQ(mine.value(QStringLiteral("border_offset_mm")).toDouble(), 1.0);
  EXPECT_EQ(mine.value(QStringLiteral("feed_mode")).toString(), QStringLiteral("GAP_LABEL"));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("label_print_jobs"), QStringLiteral("copies_per_label")));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_label_jobs_batch'")), 1);
  // The user's own template plus the 19 built-in ones: seeding adds beside existing rows and does
  // not replace them.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM label_templates")), 20);
}

}  // namespace
