/*
 * Follows a label print from the request to the bytes or PDF handed over and to the rows it leaves
 * in the database. The renderer and the printer are replaced by doubles, so a test can compare
 * exact bytes and choose whether the printer accepts them. The dispatch tests then read the job,
 * its items and the pending price labels, which must agree with the outcome. The last test needs
 * no database and checks printer detection and the byte stream directly. The renderer is set
 * globally, so it has to be put in place before a dispatch and removed afterwards.
 */
#include "services/labels/etiqueta_render_service.h"
#include "services/labels/printer_service.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "doubles/impressora_fake.h"
#include "support/banco_modelo.h"
#include "support/seletor_arquivos_teste.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

// Renders each label as "[name]" and each row as "<a|b|->", so the bytes show what was asked.
class RenderizadorTeste : public EtiquetaRenderService {
 public:
  // When true, both methods return no bytes, which stands for a template that renders to nothing.
  bool vazio = false;
  QByteArray gerarBytesEscPosRasterFiel(const EtiquetaModeloModel&, const QVariantMap& d) override {
    if (vazio) return {};
    return "[" + d.value(QStringLiteral("nome")).toString().toUtf8() + "]";
  }
  QByteArray gerarBytesEscPosCarreiraMultiColunas(const EtiquetaModeloModel&,
                                                  const QList<std::optional<QVariantMap>>& linha) override {
    if (vazio) return {};
    QByteArrayList partes;
    for (const auto& s : linha) partes << (s ? s->value(QStringLiteral("nome")).toString().toUtf8() : "-");
    return "<" + partes.join('|') + ">";
  }
};

EtiquetaItemImpressaoModel item(const QString& produto, int quantidade) {
  EtiquetaItemImpressaoModel i;
  i.produtoId = produto;
  i.quantidade = quantidade;
  i.dados = {{QStringLiteral("nome"), produto}};
  return i;
}

// The defaults make a one-column thermal roll; the paper type is left as the model sets it, and a
// test that depends on it assigns it.
EtiquetaModeloModel modelo(LabelCutMode corte, LabelFeedMode avanco, double gap, int colunas = 1,
                           LabelPrinterType tipo = LabelPrinterType::thermalRoll) {
  EtiquetaModeloModel m;
  m.id = QStringLiteral("modelo-1");
  m.name = QStringLiteral("Gôndola 50x30");
  m.cutMode = corte;
  m.feedMode = avanco;
  m.gapMm = gap;
  m.columns = colunas;
  m.printerType = tipo;
  return m;
}

class EtiquetasDespachoTest : public ::testing::Test {
 protected:
  // Builds a chain for each product, in the order its ids refer to one another: product p1, price
  // history hp1, then label status sp1 pointing at both. The status column is left out of the
  // insert, and the tests expect PENDING for a row no job has served.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    render_ = std::make_shared<RenderizadorTeste>();
    EtiquetaRenderService::definir(render_);
    db_ = DatabaseHelper::instance().database();
    for (const char* p : {"p1", "p2"}) {
      const QString id = QString::fromLatin1(p);
      {
        // The scope object lives until the closing brace of its block, so each one covers a single
        // insert and none is still open when a test starts dispatching.
        const auto preparo = preparoDoTeste();
        db_->rawInsert(QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, preco_venda_centavos, "
                                      "criado_em, atualizado_em) VALUES (?, ?, ?, 100, '2026-01-01', '2026-01-01')"),
                       {id, QStringLiteral("C") + id, QStringLiteral("Produto ") + id});
      }
      {
        const auto preparo = preparoDoTeste();
        db_->rawInsert(
            QStringLiteral("INSERT INTO product_price_history (id, uuid, product_id, effective_at, changed_at, "
                           "created_at) VALUES (?, ?, ?, '2026-01-01', '2026-01-01', '2026-01-01')"),
            {QStringLiteral("h") + id, QStringLiteral("uh") + id, id});
      }
      {
        const auto preparo = preparoDoTeste();
        db_->rawInsert(QStringLiteral("INSERT INTO price_change_label_status (id, uuid, price_history_id, product_id, "
                                      "created_at, updated_at) VALUES (?, ?, ?, ?, '2026-01-01', '2026-01-01')"),
                       {QStringLiteral("s") + id, QStringLiteral("us") + id, QStringLiteral("h") + id, id});
      }
    }
  }
  void TearDown() override {
    // The renderer is global to the process; left in place, it would also serve tests that run
    // later.
    EtiquetaRenderService::definir(nullptr);
    DatabaseHelper::instance().close();
  }

  // An unknown id gives an empty map, so a check on its status fails with an empty text instead of
  // reading a missing row.
  QVariantMap job(const QString& id) {
    const DbRows r = db_->rawQuery(QStringLiteral("SELECT * FROM label_print_jobs WHERE id = ?"), {id});
    return r.isEmpty() ? QVariantMap{} : r.first();
  }
  QStringList statusItens(const QString& id) {
    // The order by product id keeps the list stable whatever order the items were written in.
    QStringList s;
    for (const auto& r : db_->rawQuery(
             QStringLiteral("SELECT status FROM label_print_job_items WHERE print_job_id = ? ORDER BY product_id"),
             {id}))
      s << r.value(QStringLiteral("status")).toString();
    return s;
  }
  // Gives one "product=status" text per pending label, so a single comparison shows both the
  // product that was served and the one that must stay untouched.
  QStringList pendencias() {
    QStringList s;
    for (const auto& r :
         db_->rawQuery(QStringLiteral("SELECT product_id, status FROM price_change_label_status ORDER BY product_id")))
      s << r.value(QStringLiteral("product_id")).toString() + QLatin1Char('=') +
               r.value(QStringLiteral("status")).toString();
    return s;
  }

  QTemporaryDir dir_;
  std::shared_ptr<RenderizadorTeste> render_;
  std::shared_ptr<Database> db_;
};

TEST_F(EtiquetasDespachoTest, ThermalJobIsRecordedSentAndServesThePendings) {
  auto fake = ImpressoraFake::instalar();
  fake->impressoras << QStringLiteral("POS-80");
  // Two copies of one product make a single job item but two labels, hence total_labels 2 and one
  // item status below.
  const auto r = PrinterService(db_).despacharImpressao(QStringLiteral("POS-80"), {item(QStringLiteral("p1"), 2)}, {},
                                                        modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3),
                                                        QStringLiteral("lote-x"), 1);
  ASSERT_TRUE(r.sucesso) << r.mensagemErro.value_or(QString()).toStdString();
  EXPECT_EQ(r.job.status, LabelJobStatus::sent);
  ASSERT_EQ(fake->jobs().size(), 1);
  EXPECT_EQ(fake->jobs()[0].impressora, QStringLiteral("POS-80"));
  // two labels, each followed by ESC J 24 (3 mm at 203 dpi), then the final feed
  EXPECT_EQ(fake->jobs()[0].dados, QByteArray("[p1]\x1bJ\x18[p1]\x1bJ\x18\x1b\x64\x04"));
  const QVariantMap j = job(r.job.id);
  EXPECT_EQ(j.value(QStringLiteral("status")).toString(), QStringLiteral("SENT"));
  EXPECT_EQ(j.value(QStringLiteral("total_labels")).toInt(), 2);
  EXPECT_EQ(j.value(QStringLiteral("batch_id")).toString(), QStringLiteral("lote-x"));
  EXPECT_TRUE(j.value(QStringLiteral("error_message")).isNull());
  EXPECT_EQ(statusItens(r.job.id), QStringList{QStringLiteral("SENT")});
  // Only products in the job are marked, so p2 keeps waiting. The served row also gets the job's
  // id, checked next.
  EXPECT_EQ(pendencias(), (QStringList{QStringLiteral("p1=SENT"), QStringLiteral("p2=PENDING")}));
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT job_id FROM price_change_label_status WHERE product_id = 'p1'"))
                .first()
                .value(QStringLiteral("job_id"))
                .toString(),
            r.job.id);
}

TEST_F(EtiquetasDespachoTest, RefusedRawJobStoresTheErrorAndKeepsThePendings) {
  auto fake = ImpressoraFake::instalar();
  fake->impressoras << QStringLiteral("Elgin i9 USB");
  // The fake will answer the coming job with a failure carrying this message. The service puts its
  // own prefix before it, and the same full text must appear both in the result and in the job
  // row.
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
  fake->proximaMensagem = QStringLiteral("impressora sem papel");
  const auto r = PrinterService(db_).despacharImpressao(QStringLiteral("Elgin i9 USB"), {item(QStringLiteral("p1"), 1)},
                                                        {}, modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3));
  EXPECT_FALSE(r.sucesso);
  ASSERT_TRUE(r.mensagemErro);
  EXPECT_TRUE(r.mensagemErro->startsWith(PrinterService::kFalhaSpooler));
  EXPECT_TRUE(r.mensagemErro->contains(QStringLiteral("impressora sem papel")));
  const QVariantMap j = job(r.job.id);
  EXPECT_EQ(j.value(QStringLiteral("status")).toString(), QStringLiteral("ERROR"));
  EXPECT_EQ(j.value(QStringLiteral("error_message")).toString(), *r.mensagemErro);
  EXPECT_EQ(statusItens(r.job.id), QStringList{QStringLiteral("ERROR")});
  // A failed print must leave the label pending, or the changed price would drop off the list
  // without a label having been printed.
  EXPECT_EQ(pendencias(), (QStringList{QStringLiteral("p1=PENDING"), QStringLiteral("p2=PENDING")}));

  // nothing rendered: no job reaches the printer, and it is a failure too
  render_->vazio = true;
  const auto vazio =
      PrinterService(db_).despacharImpressao(QStringLiteral("Elgin i9 USB"), {item(QStringLiteral("p2"), 1)}, {},
                                             modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3));
  EXPECT_FALSE(vazio.sucesso);
  // The fake keeps the refused job of the first half in its list, so a count that is still 1 shows
  // the second dispatch never reached the printer.
  EXPECT_EQ(fake->jobs().size(), 1);
  EXPECT_EQ(pendencias(), (QStringList{QStringLiteral("p1=PENDING"), QStringLiteral("p2=PENDING")}));
}

TEST_F(EtiquetasDespachoTest, NoReadableDefaultPrinterIsAFailureNotAMadeUpName) {
  auto fake = ImpressoraFake::instalar();
  // Leaves the system without a default printer, so the request below has no name to resolve to.
  fake->padrao.reset();
  const auto r =
      PrinterService(db_).despacharImpressao(QStringLiteral("  Padrão do Sistema "), {item(QStringLiteral("p1"), 1)},
                                             {}, modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3));
  EXPECT_FALSE(r.sucesso);
  EXPECT_TRUE(fake->jobs().isEmpty());
  EXPECT_TRUE(r.mensagemErro->contains(QStringLiteral("Nenhuma impressora padrão")));
  EXPECT_EQ(job(r.job.id).value(QStringLiteral("printer_name")).toString(), QStringLiteral("  Padrão do Sistema "));
  // with a default printer the blank name goes to it
  fake->padrao = QStringLiteral("Termica-80mm");
  EXPECT_TRUE(PrinterService(db_)
                  .despacharImpressao(QString(), {item(QStringLiteral("p1"), 1)}, {},
                                      modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3))
                  .sucesso);
  EXPECT_EQ(fake->jobs().last().impressora, QStringLiteral("Termica-80mm"));
}

TEST_F(EtiquetasDespachoTest, APdfNoPrintProgramTookIsNotASentJob) {
  auto fake = ImpressoraFake::instalar();
  SeletorArquivosTeste seletor;  // records any viewer's opening
  PrinterService servico(db_);
  // An empty list leaves the service no program to hand the PDF to, so the result doesn't depend
  // on what is installed on the machine.
  servico.definirUtilitariosPdf(QList<PrinterService::UtilitarioPdf>{});
  EtiquetaModeloModel a4 = modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3, 1, LabelPrinterType::desktopA4);
  const auto r = servico.despacharImpressao(QStringLiteral("Laser-A4"), {item(QStringLiteral("p1"), 1)},
                                            QByteArray("%PDF-1.4 etiquetas"), a4);
  EXPECT_FALSE(r.sucesso);
  ASSERT_TRUE(r.mensagemErro);
  EXPECT_TRUE(r.mensagemErro->contains(QStringLiteral("Nenhum programa de impressão de PDF")))
      << r.mensagemErro->toStdString();
  EXPECT_FALSE(r.mensagemErro->contains(QStringLiteral("Windows"))) << r.mensagemErro->toStdString();
  // the service on its worker opens nothing: the screen offers the PDF
  EXPECT_TRUE(seletor.abertos().isEmpty());
  EXPECT_EQ(job(r.job.id).value(QStringLiteral("status")).toString(), QStringLiteral("ERROR"));
  EXPECT_EQ(pendencias(), (QStringList{QStringLiteral("p1=PENDING"), QStringLiteral("p2=PENDING")}));

  // a print program that took the job (exit 0) is a sent job; it got the printer and the file
  const QString registro = dir_.filePath(QStringLiteral("args.txt"));
  const QString programa = dir_.filePath(QStringLiteral("imprime.sh"));
  {
    // The enclosing block closes the file before the script is run: its content has to be flushed,
    // and Linux refuses to execute a file that is still open for writing.
    QFile f(programa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes each argument it receives on a line of its own, which is why splitting the
    // file on newlines below gives back the argument list.
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + registro.toUtf8() + "\"\n");
    // Without the owner's execute permission the script couldn't be started as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Each utility pairs a program with a function that builds its arguments from the printer name
  // and the PDF's path.
  servico.definirUtilitariosPdf(
      QList<PrinterService::UtilitarioPdf>{{programa, [](const QString& imp, const QString& pdf) {
                                              return QStringList{imp, pdf};
                                            }}});
  const auto ok = servico.despacharImpressao(QStringLiteral("Laser-A4"), {item(QStringLiteral("p1"), 1)},
                                             QByteArray("%PDF-1.4 etiquetas"), a4);
  EXPECT_TRUE(ok.sucesso);
  QFile f(registro);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> args = f.readAll().trimmed().split('\n');
  ASSERT_EQ(args.size(), 2);
  EXPECT_EQ(args[0], "Laser-A4");
  EXPECT_TRUE(args[1].endsWith(".pdf"));
  // The earlier failure doesn't stand in the way: the same product, still pending, is served by
  // the second attempt.
  EXPECT_EQ(pendencias(), (QStringList{QStringLiteral("p1=SENT"), QStringLiteral("p2=PENDING")}));
}

TEST(EtiquetasBytesTest, PrinterNamesCuttersFeedsAndColumns) {
  // The A4 type keeps the template from deciding by itself, so the printer's name settles the
  // first three checks. The roll copy changes just the paper, and that is enough to make even a
  // LaserJet count as thermal.
  const EtiquetaModeloModel a4 = modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3, 1, LabelPrinterType::desktopA4);
  EtiquetaModeloModel rolo = a4;
  rolo.paperType = LabelPaperType::thermalRoll;
  EXPECT_TRUE(PrinterService::_isThermalPrinter(QStringLiteral("POS-80"), a4));
  EXPECT_TRUE(PrinterService::_isThermalPrinter(QStringLiteral("Caixa Térmica"), a4));
  EXPECT_FALSE(PrinterService::_isThermalPrinter(QStringLiteral("HP LaserJet"), a4));
  EXPECT_TRUE(PrinterService::_isThermalPrinter(QStringLiteral("HP LaserJet"), rolo));
  EXPECT_TRUE(PrinterService::_supportsAutoCut(QStringLiteral("Caixa Elgin i9"), a4));
  // "i9" alone is not taken as a sign of a cutter, while "Elgin i9" is. A template of the label
  // printer type counts as having one whatever the name.
  EXPECT_FALSE(PrinterService::_supportsAutoCut(QStringLiteral("Modelo i9"), a4));
  EXPECT_TRUE(PrinterService::_supportsAutoCut(
      QStringLiteral("Modelo i9"),
      modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 3, 1, LabelPrinterType::labelPrinter)));

  auto render = std::make_shared<RenderizadorTeste>();
  EtiquetaRenderService::definir(render);
  const auto bytes = [](const QString& imp, const EtiquetaModeloModel& m, const QList<EtiquetaItemImpressaoModel>& i) {
    return PrinterService::montarBytesTermicos(imp, i, m, 1);
  };
  const QList<EtiquetaItemImpressaoModel> um{item(QStringLiteral("a"), 1)};
  // The length is given because the command ends in a zero byte, where a plain C string would stop
  // and lose it.
  const QByteArray corte("\x1d\x56\x42\x00", 4);
  // no gap: the short feed separates
  EXPECT_EQ(bytes(QStringLiteral("POS"), modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 0), um),
            QByteArray("[a]\x1b\x64\x02\x1b\x64\x04"));
  // 40 mm is about 320 dots at 203 dpi, but ESC J carries the distance in one byte, so it is
  // capped at 255 (0xff).
  EXPECT_EQ(bytes(QStringLiteral("POS"), modelo(LabelCutMode::none, LabelFeedMode::gapLabel, 40), um),
            QByteArray("[a]\x1bJ\xff\x1b\x64\x04"));
  // a cut per label with a cutter; without one it prints like no cut
  EXPECT_EQ(bytes(QStringLiteral("TM-T20"), modelo(LabelCutMode::perLabel, LabelFeedMode::continuous, 3), um),
            QByteArray("[a]\x1b\x64\x02") + corte);
  EXPECT_EQ(bytes(QStringLiteral("POS"),
                  modelo(LabelCutMode::perLabel, LabelFeedMode::continuous, 3, 1, LabelPrinterType::thermalRoll), um),
            QByteArray("[a]\x1b\x64\x02\x1b\x64\x04"));
  // Here the final feed is kept and comes before the single cut at the end.
  EXPECT_EQ(bytes(QStringLiteral("TM-T20"), modelo(LabelCutMode::afterAll, LabelFeedMode::continuous, 3), um),
            QByteArray("[a]\x1b\x64\x02\x1b\x64\x04") + corte);
  // three labels on two columns: two rows, the second with an empty slot
  EXPECT_EQ(bytes(QStringLiteral("POS"), modelo(LabelCutMode::none, LabelFeedMode::continuous, 3, 2),
                  {item(QStringLiteral("a"), 2), item(QStringLiteral("b"), 1)}),
            QByteArray("<a|a>\x1b\x64\x02<b|->\x1b\x64\x02\x1b\x64\x04"));
  EtiquetaRenderService::definir(nullptr);
  // With no renderer set the result is fully empty: not even the final feed is sent.
  EXPECT_TRUE(bytes(QStringLiteral("POS"), modelo(LabelCutMode::none, LabelFeedMode::continuous, 3), um).isEmpty());
}

}  // namespace
