/*
 * Checks label templates at two levels: the models' conversion from and to column maps, and the
 * repository's reads and writes against a database. The model tests build their maps in memory and
 * pin the fallbacks, codes and packed format text. The repository tests share the fixture's db_
 * and port_, save or remove a template, then judge the result by loading it again, counting rows
 * with SQL and reading the queued outbox entries. One test swaps the port for a double that
 * throws, to show that the queue entries and the rows succeed or fail together.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "etiquetas_banco_fixture.h"
#include "models/etiqueta_modelo_model.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "support/preparo_do_teste.h"

namespace {

// Pins what a sparse row turns into, so a changed default shows up here. Note that active falls
// back to false: a row read without that column counts as inactive.
TEST(EtiquetaModeloModelTest, ARowWithOnlyItsIdReadsWithTheFallbacks) {
  const EtiquetaModeloModel m = EtiquetaModeloModel::fromMap({{"id", "t1"}});
  EXPECT_EQ(m.name, "Modelo sem nome");
  EXPECT_EQ(m.widthMm, 40);
  EXPECT_EQ(m.heightMm, 30);
  EXPECT_EQ(m.columns, 1);
  EXPECT_EQ(m.rows, 1);
  EXPECT_EQ(m.gapMm, 3.0);
  EXPECT_EQ(m.feedMode, LabelFeedMode::gapLabel);
  EXPECT_EQ(m.cutMode, LabelCutMode::none);
  EXPECT_EQ(m.printerType, LabelPrinterType::labelPrinter);
  EXPECT_EQ(m.paperType, LabelPaperType::custom);
  EXPECT_EQ(m.templateType, LabelTemplateType::product);
  EXPECT_FALSE(m.active);
  EXPECT_FALSE(m.borderEnabled);
  EXPECT_EQ(m.borderOffsetMm, 1.0);
  EXPECT_EQ(m.borderThicknessMm, 0.3);
  // The row has no dates, yet createdAt comes out valid, while a missing deletedAt stays empty and
  // so still means "not deleted".
  EXPECT_TRUE(m.createdAt.isValid());
  EXPECT_FALSE(m.deletedAt.has_value());
}

TEST(EtiquetaModeloModelTest, BooleansCodesAndNumbersReadAsStored) {
  // only 1 is true, except barcode_show_text which is true unless 0
  struct Caso {
    QVariant valor;
    bool borda;
    bool textoCodigo;
  };
  // The value 2 separates the two rules: it is not 1, so the border is off, and it is not 0, so
  // the barcode text is on. The empty QVariant behaves the same way, which is why a null column
  // hides the border but shows the text.
  for (const Caso& c : {Caso{1, true, true}, Caso{2, false, true}, Caso{0, false, false}, Caso{{}, false, true}}) {
    const auto m = EtiquetaModeloModel::fromMap({{"id", "t"}, {"border_enabled", c.valor}});
    const auto e = EtiquetaElementoModel::fromMap({{"id", "e"}, {"barcode_show_text", c.valor}});
    EXPECT_EQ(m.borderEnabled, c.borda) << c.valor.toString().toStdString();
    EXPECT_EQ(e.barcodeShowText, c.textoCodigo) << c.valor.toString().toStdString();
  }
  // Codes match by exact case. Lower-case "qrcode" is unknown and falls back to text instead of
  // raising an error.
  EXPECT_EQ(LabelCodigos::fromCode<LabelElementType>("qrcode"), LabelElementType::text);
  EXPECT_EQ(LabelCodigos::fromCode<LabelElementType>("QRCODE"), LabelElementType::qrcode);
  EXPECT_EQ(LabelCodigos::fromCode<LabelBarcodeFormat>("QR_CODE"), LabelBarcodeFormat::qrcode);
  EXPECT_EQ(LabelCodigos::fromCode<LabelPaperType>("A5"), LabelPaperType::a5);
  EXPECT_EQ(LabelCodigos::codigo(LabelPrinterType::desktopA4), "DESKTOP_A4");
  // Text in a numeric column throws; the 40 mm fallback covers a missing width, not an unreadable
  // one.
  EXPECT_THROW(EtiquetaModeloModel::fromMap({{"id", "t"}, {"width_mm", "largo"}}), AppException);
  // Fractions are cut, not rounded: 90.7 gives 90, where rounding would give 91.
  EXPECT_EQ(EtiquetaElementoModel::fromMap({{"rotation", 90.7}}).rotation, 90);
}

TEST(EtiquetaModeloModelTest, TheFormatColumnPacksPrefixSuffixAndFlags) {
  struct Caso {
    // Raw column text, which is either a JSON object or a bare format name.
    const char* coluna;
    std::optional<QString> formato, prefixo, sufixo;
    bool riscado, encolhe;
    // Text that toMap() must write back. It is compared character by character, so the order of
    // the JSON keys and the explicit nulls count too.
    const char* regravado;
  };
  // The JSON rows come back with all five keys filled in, even those the input left out. A bare
  // name with no extras stays bare. "{quebrado" starts like JSON but does not parse, so it is kept
  // whole as the format and written back unchanged.
  const Caso casos[] = {
      {R"({"format":"UPPERCASE","prefix":"R$ ","strikethrough":true})", "UPPERCASE", "R$ ", std::nullopt, true, false,
       R"({"format":"UPPERCASE","prefix":"R$ ","suffix":null,"strikethrough":true,"auto_shrink":false})"},
      {"TRUNCATE", "TRUNCATE", std::nullopt, std::nullopt, false, false, "TRUNCATE"},
      {"{quebrado", "{quebrado", std::nullopt, std::nullopt, false, false, "{quebrado"},
      {R"({"suffix":" /kg","auto_shrink":true})", std::nullopt, std::nullopt, " /kg", false, true,
       R"({"format":null,"prefix":null,"suffix":" /kg","strikethrough":false,"auto_shrink":true})"},
  };
  for (const Caso& c : casos) {
    const auto e = EtiquetaElementoModel::fromMap({{"id", "e"}, {"format", QString::fromUtf8(c.coluna)}});
    EXPECT_EQ(e.format, c.formato) << c.coluna;
    EXPECT_EQ(e.prefix, c.prefixo) << c.coluna;
    EXPECT_EQ(e.suffix, c.sufixo) << c.coluna;
    EXPECT_EQ(e.isStrikethrough, c.riscado) << c.coluna;
    EXPECT_EQ(e.autoShrink, c.encolhe) << c.coluna;
    EXPECT_EQ(e.toMap().value("format").toString(), QString::fromUtf8(c.regravado)) << c.coluna;
  }
}

TEST(EtiquetaModeloModelTest, LineThicknessAndFillFollowTheElementsShape) {
  EtiquetaElementoModel linha;
  linha.elementType = LabelElementType::line;
  struct Caso {
    double w, h, esperadoW, esperadoH;
  };
  // The thickness replaces the shorter side: 40 x 0.3 is horizontal and gets height 0.5, 0.3 x 20
  // is vertical and gets width 0.5. On a tie such as 5 x 5 the line counts as horizontal.
  for (const Caso& c : {Caso{40, 0.3, 40, 0.5}, Caso{0.3, 20, 0.5, 20}, Caso{5, 5, 5, 0.5}}) {
    linha.widthMm = c.w;
    linha.heightMm = c.h;
    const auto r = linha.comEspessuraLinha(0.5);
    EXPECT_EQ(r.widthMm, c.esperadoW);
    EXPECT_EQ(r.heightMm, c.esperadoH);
  }
  EtiquetaElementoModel texto;
  // Turning the fill on supplies the default grey only where no colour is set; a colour already
  // chosen survives. Turning it off clears the colour, so a custom one is not remembered.
  EXPECT_EQ(texto.comPreenchimento(true).backgroundColor, QStringLiteral("#E2E8F0"));
  texto.backgroundColor = QStringLiteral("#FF0000");
  EXPECT_EQ(texto.comPreenchimento(true).backgroundColor, QStringLiteral("#FF0000"));
  EXPECT_FALSE(texto.comPreenchimento(false).backgroundColor.has_value());
  // Thickness applies to lines only, so 9 leaves this element's height alone.
  EXPECT_EQ(texto.comEspessuraLinha(9).heightMm, texto.heightMm);
}

// An outbox that refuses: the write it belongs to must not stay half done.
class OutboxRecusa : public OutboxPort {
 public:
  // Throws for the one entity named in recusar and accepts the others without recording them, so a
  // test can choose at which kind of entry a save breaks.
  void adicionarOutbox(DatabaseExecutor&, const QString& entity, const QString&, const QString&, const QVariantMap&,
                       int) override {
    if (entity == recusar) throw AppException("fila recusou");
  }
  void adicionarExclusaoOutbox(DatabaseExecutor&, int, const QString&, const QString&, const QVariantMap&) override {}
  QString recusar;
};

class EtiquetaModeloRepositoryTest : public EtiquetasBancoFixture {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Builds a new repository on each call, so what one call returns cannot come from state kept
  // inside an earlier object.
  EtiquetaModeloRepository repo() { return EtiquetaModeloRepository(*port_, db_); }

  // The caller picks id, uuid and z on purpose: empty ids, repeated uuids and unordered z values
  // are the inputs that saving has to repair.
  static EtiquetaElementoModel elemento(const QString& id, const QString& uuid, int z) {
    EtiquetaElementoModel e;
    e.id = id;
    e.uuid = uuid;
    e.zIndex = z;
    e.elementType = LabelElementType::field;
    e.fieldKey = QStringLiteral("product.name");
    return e;
  }
};

TEST_F(EtiquetaModeloRepositoryTest, ListsTheBuiltInTemplatesDefaultFirst) {
  const auto lista = repo().listarModelos();
  // The exact count ties this test to the seeded templates; adding or removing a built-in one
  // means changing it.
  ASSERT_EQ(lista.size(), 19);
  EXPECT_TRUE(lista.first().isDefault);
  for (const auto& m : lista) {
    EXPECT_TRUE(m.isSystem) << m.name.toStdString();
    EXPECT_TRUE(m.active) << m.name.toStdString();
    EXPECT_FALSE(m.elements.isEmpty()) << m.name.toStdString();
  }
}

TEST_F(EtiquetaModeloRepositoryTest, SavingRenumbersElementsAndQueuesEveryRow) {
  const QString uuidDeOutro = repo().listarModelos().first().uuid;
  EtiquetaModeloModel m;
  m.id = "meu";
  m.uuid = uuidDeOutro;  // taken by a built-in template
  m.name = "Gôndola própria";
  // Three irregular inputs at once: "a" and "c" share the uuid "ua", the middle element has no id,
  // and the z values 7, 3, 5 are not in order.
  m.elements = {elemento("a", "ua", 7), elemento("", "ub", 3), elemento("c", "ua", 5)};
  const auto salvo = repo().salvarModelo(m);

  ASSERT_EQ(salvo.elements.size(), 3);
  QList<int> z;
  QSet<QString> uuids;
  for (const auto& e : salvo.elements) {
    z << e.zIndex;
    uuids.insert(e.uuid);
    EXPECT_FALSE(e.id.isEmpty());
  }
  // Position in the list decides the new z, not the old value: "a" had the highest z, 7, and
  // becomes 0 because it comes first.
  EXPECT_EQ(z, (QList<int>{0, 1, 2}));
  EXPECT_EQ(salvo.elements[0].id, "a");
  EXPECT_EQ(salvo.elements[2].id, "c");
  EXPECT_EQ(uuids.size(), 3) << "two elements kept one uuid";
  // The returned object still carries the uuid it was given, while the stored row received another
  // one. Code that needs the stored uuid has to load the template again, as the next lines do.
  EXPECT_EQ(salvo.uuid, uuidDeOutro);
  const auto lido = repo().obterModeloPorId("meu");
  ASSERT_TRUE(lido);
  EXPECT_NE(lido->uuid, uuidDeOutro);
  EXPECT_EQ(lido->createdAt, lido->updatedAt);
  EXPECT_EQ(outbox("etiqueta_modelos"), QStringList{"INSERT meu"});
  EXPECT_EQ(outbox("etiqueta_modelo_elementos").size(), 3);

  // saving again rewrites the rows: a dropped element is gone for good
  EtiquetaModeloModel menos = *lido;
  menos.elements.removeLast();
  repo().salvarModelo(menos);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_template_elements WHERE template_id = 'meu'"), 2);
  // The second save must carry the first creation time over, although the rows are rewritten.
  EXPECT_EQ(repo().obterModeloPorId("meu")->createdAt, lido->createdAt);
  EXPECT_TRUE(outbox("etiqueta_modelo_elementos").contains("DELETE c"));
}

TEST_F(EtiquetaModeloRepositoryTest, AFailedOutboxEntryLeavesNoHalfSavedTemplate) {
  OutboxRecusa recusa;
  // Only element entries are refused, so the template's own entry would be accepted. Both counts
  // below must still be 0, which holds only if the whole save is undone as one unit.
  recusa.recusar = EtiquetaModeloRepository::kEntidadeElementos;
  EtiquetaModeloModel m;
  m.id = "quase";
  m.uuid = "uquase";
  m.elements = {elemento("x", "ux", 0)};
  EXPECT_THROW(EtiquetaModeloRepository(recusa, db_).salvarModelo(m), AppException);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_templates WHERE id = 'quase'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_template_elements WHERE template_id = 'quase'"), 0);
}

TEST_F(EtiquetaModeloRepositoryTest, BuiltInTemplatesStayAndRemovalRecordsTheSessionUser) {
  const auto sistema = repo().listarModelos().first();
  try {
    repo().softDeleteModelo(sistema.id);
    FAIL() << "a built-in template was removed";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), "Modelos padrão do sistema não podem ser excluídos.");
  }
  EXPECT_TRUE(repo().obterModeloPorId(sistema.id)->active);
  // An unknown id is answered with false, whereas a built-in template throws. duplicarModelo,
  // tested further down, throws for an unknown id.
  EXPECT_FALSE(repo().softDeleteModelo("nao-existe"));

  AuditContext::setUsuario(std::nullopt, std::nullopt, "usr-ana", "Ana");
  // the act the labels' screen opens for its user
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
  const auto copia = repo().duplicarModelo(sistema.id, "Cópia da gôndola");
  EXPECT_FALSE(copia.isSystem);
  EXPECT_FALSE(copia.isDefault);
  ASSERT_EQ(copia.elements.size(), sistema.elements.size());
  // The copied elements name SYSTEM as their creator even though Ana is the session user by now.
  EXPECT_EQ(copia.elements.first().createdBy, QStringLiteral("SYSTEM"));
  EXPECT_TRUE(repo().softDeleteModelo(copia.id));

  // Removal is a soft delete: the row can still be loaded by id, with active off and the user and
  // reason filled in, but it no longer appears in listarModelos().
  const auto removido = repo().obterModeloPorId(copia.id);
  ASSERT_TRUE(removido);
  EXPECT_FALSE(removido->active);
  EXPECT_EQ(removido->deletedByUserId, QStringLiteral("usr-ana"));
  EXPECT_EQ(removido->deleteReason, QStringLiteral("Inativado pelo operador"));
  EXPECT_TRUE(removido->elements.isEmpty());
  for (const auto& m : repo().listarModelos()) EXPECT_NE(m.id, copia.id);
  // The loaded template shows no elements, yet their rows remain in the table, each marked with
  // the user who removed the template.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_template_elements WHERE template_id = ? AND deleted_by = 'usr-ana'",
                   {copia.id}),
            sistema.elements.size());
  try {
    repo().duplicarModelo("sumiu", "x");
    FAIL();
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), "Modelo original não encontrado: sumiu");
  }
}

}  // namespace
