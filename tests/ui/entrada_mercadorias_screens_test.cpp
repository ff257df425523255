// The goods-receipt screens on a real SQLite file: the five-step import of a supplier's
// NF-e with the file from the launcher's picker, the physical conference by scanner, the
// divergences' approval, the panel's counters and the menu's entries.
#include "support/banco_modelo.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/nfe_entrada_xml.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/document_normalizer.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/app_toast.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_pfx.h"
#include "models/empresa_certificado_digital_model.h"
#include "providers/categoria_provider.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "repositories/categoria_repository.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "screens/compras/compras_dependencias.h"
#include "screens/compras/recebimento_mercadoria_screen.h"
#include "screens/entrada/aguardando_mercadoria_screen.h"
#include "screens/entrada/classificacao_nfe_screen.h"
#include "screens/entrada/conferencia_mercadoria_screen.h"
#include "screens/entrada/divergencias_screen.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/historico_entradas_screen.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/entrada/painel_entradas_screen.h"
#include "screens/fiscal/documentos_fiscais_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/produtos/produto_form_page.h"
#include "screenshot.h"
#include "services/compras/pre_entrada_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/produtos/produto_formulario.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using NfeEntradaXml::Duplicata;
using NfeEntradaXml::Item;
using NfeEntradaXml::Nota;

// The digits of the document SetUp stores as 98.765.432/0001-98, and the recipient the built notes
// carry in their dest block. The recipient test uses it as the text to search for when it puts
// another document there, so the two have to stay equal.
const QString kDestinatario = QStringLiteral("98765432000198");

// Looks among the application's top-level windows, since a popup is not a child of the screen
// under test. A window already closed can still be in that list, hence the visibility check. Null
// means no popup is showing, which several tests assert directly.
QWidget* emPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

// Gives an empty string both when no popup is open and when the popup has no title label. That
// lets it be streamed into a failed assertion to show what the screen complained about, and lets a
// wait loop treat a non-empty result as "an error has appeared".
QString emTituloPopup() {
  QWidget* p = emPopup();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}

// Key by key as a keyboard layout sends them: accented letters as a text with no key code.
void emDigitar(QWidget* alvo, const QString& texto) {
  // sendEvent delivers at once, so the field's text is up to date when the loop ends and a caller
  // can compare it straight away. Only presses are sent, with no releases and no modifiers.
  for (const QChar ch : texto) {
    // asciiToKey takes a plain char, so characters from 128 up must not reach it. An "a" goes with
    // its own key code, while "é" (233) goes as Key_unknown and is carried by the event's text
    // alone, which is what a line edit inserts.
    QKeyEvent tecla(QEvent::KeyPress, ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode())) : Qt::Key_unknown,
                    Qt::NoModifier, QString(ch));
    QApplication::sendEvent(alvo, &tecla);
  }
}

// Runs in passes because rejecting one dialog may uncover or open another. It stops after the
// first pass that finds none visible and gives up after ten, so a dialog that refuses to close
// cannot hang a test.
void emFecharDialogos() {
  for (int i = 0; i < 10; ++i) {
    bool algum = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        // Rejecting, not accepting, keeps a pending question from being answered yes while the
        // test is only clearing the screen.
        d->reject();
        algum = true;
      }
    // The short wait runs the event loop, so that closings and deletions queued by the rejected
    // dialogs happen before the next pass looks again.
    QTest::qWait(5);
    if (!algum) break;
  }
}

// Finds a visible top-level window by its object name and casts it. The search ends at the first
// name that matches, so a window of another class gives null even if a second one with the same
// name follows. Callers that need just its presence or its labels ask for QWidget.
template <typename T>
T* emDialogo(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(nome) && w->isVisible()) return qobject_cast<T*>(w);
  return nullptr;
}

// The last notice: a warning opens as an alert, the others float as a card.
QString emToast(QWidget* w) {
  // Alerts are windows of their own and are looked for first; the floating card lives inside the
  // window that holds `w`. With an alert and a card showing together, the alert's message is the
  // one returned. No notice at all gives an empty string.
  for (QWidget* a : QApplication::topLevelWidgets())
    if (a->objectName() == QLatin1String("appAlert") && a->isVisible())
      if (auto* m = a->findChild<QLabel*>(QStringLiteral("alertMessage"))) return m->text();
  QWidget* card = w->window()->findChild<QWidget*>(QStringLiteral("appToastCard"));
  auto* l = card ? card->findChild<QLabel*>(QStringLiteral("toastMessage")) : nullptr;
  return l ? l->text() : QString();
}

// Matches the whole label, so a change of wording on a button makes the lookup return null and the
// test that clicks it fail. Hidden buttons match too, because visibility is not checked.
AppButton* emBotao(QWidget* raiz, const QString& rotulo) {
  for (AppButton* b : raiz->findChildren<AppButton*>())
    if (b->label() == rotulo) return b;
  return nullptr;
}

// The question before a note the authority has not confirmed enters: its text, and a press of
// "Dar entrada sem a confirmação" when `confirmar`; empty when it is not open.
QString emEntradaSemSefaz(bool confirmar) {
  // The caller tells "not asked" from "asked" by the returned text. With `confirmar` false the
  // question is only read and stays open.
  QWidget* d = emDialogo<QWidget>("dialogoEntradaSemSefaz");
  if (!d) return {};
  // The text is copied before the press, because the click may close the dialog and destroy the
  // label it came from.
  const QString texto = d->findChild<QLabel*>(QStringLiteral("motivoEntradaSemSefaz"))->text();
  if (confirmar) {
    // An AppButton swallows presses for kGuardMs; a click sent earlier would do nothing and the
    // entry would stay unconfirmed.
    QTest::qWait(AppButton::kGuardMs + 30);
    d->findChild<AppButton*>(QStringLiteral("confirmarEntradaSemSefaz"))->click();
  }
  return texto;
}

// A CNPJ of the new form, letters in its base, with its check digits.
QString cnpjComLetras() {
  // Twelve characters of base plus the two check digits give the fourteen of a CNPJ. The digits
  // are computed and not written down, so the document stays valid if the base is changed. The
  // recipient test relies on this base when it writes the punctuated form by hand.
  const QString base = QStringLiteral("12ABC34501DE");
  return base + DocumentNormalizer::cnpjCheckDigits(base);
}

// Gives each test its own copy of the model database in a temporary folder. Setup writes are made
// while a preparoDoTeste object lives, and direct table writes made later are wrapped in
// semVigiar, so that the guard checked in TearDown judges what the screens and services did
// themselves. dir_ outlives the open database because TearDown closes it before the fixture's
// members are destroyed.
class EntradaScreensTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    // A fatal assertion here makes GoogleTest skip the test body, so no test runs against a folder
    // that could not be created. TearDown still runs.
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    {
      // The braces bound the life of this object: the company's settings are written while it
      // exists, and it is gone before the guard is armed below.
      const auto preparo = preparoDoTeste();
      // Stored with its punctuation although the notes carry bare digits, so a match on the
      // recipient panel already depends on both sides being brought to one form.
      ConfiguracaoRepository().set(QStringLiteral("cnpj_cpf"), QStringLiteral("98.765.432/0001-98"));
      // The issuer in the built notes is in SP as well, and that equality is what makes the wizard
      // propose the in-state CFOP 1.102.
      ConfiguracaoRepository().set(QStringLiteral("uf"), QStringLiteral("SP"));
    }
    // what the test does from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    // The order matters: dialogs are rejected first, then the remaining windows close, then the
    // event loop runs so their pending work finishes. Only then is the guard checked, and the
    // database is closed last, since windows and guard may still need it.
    emFecharDialogos();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->close();
    QTest::qWait(10);
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // Takes bytes, not a QString, so a test can write a file that is not valid UTF-8. The QFile
  // closes when the function returns, which flushes the content before the wizard opens the path.
  // A repeated name overwrites the earlier file.
  QString gravarXml(const QString& nome, const QByteArray& conteudo) {
    const QString caminho = dir_.filePath(nome);
    QFile f(caminho);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function's
    // return type does not allow.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return caminho;
  }

  // A wizard built without dependencies, so it works with its defaults: no logged store and no
  // categories provider. The caller owns it, and it has to be shown, because shortcuts, focus and
  // the popups' visibility depend on a real window.
  std::unique_ptr<ImportarNfeScreen> assistente() {
    auto s = std::make_unique<ImportarNfeScreen>();
    s->resize(1280, 820);
    s->show();
    QTest::qWait(5);
    return s;
  }

  // The entry screens' company as a row of its own, so that its fiscal audit rows are kept.
  void empresaDasEntradas() {
    // The row carries kEntradaEmpresaPadrao, the same id the entry services are called with here,
    // and the same document as the settings. Tests that count rows of auditoria_fiscal call this
    // before the entry, as the rows need a company to belong to.
    guarda_.semVigiar([] {
      DatabaseHelper::instance().database()->insert(QStringLiteral("empresa"),
                                                    {{"id", kEntradaEmpresaPadrao},
                                                     {"cnpj", "98765432000198"},
                                                     {"razao_social", "Mercado Exemplo Ltda"},
                                                     {"criado_em", "2026-01-01T00:00:00"},
                                                     {"atualizado_em", "2026-01-01T00:00:00"}});
    });
  }
  // The note's fiscal state as a consultation would leave it.
  void situacaoFiscal(const QString& preEntradaId, const QString& situacao) {
    // Writes the column directly, past the service that normally decides it. A screen that has
    // already loaded the note keeps its own copy, so a test that calls this afterwards also checks
    // that the stored state is the one that counts.
    guarda_.semVigiar([&] {
      DatabaseHelper::instance().database()->rawUpdate(
          QStringLiteral("UPDATE pre_entradas SET status_fiscal_nfe = ? WHERE id = ?"), {situacao, preEntradaId});
    });
  }

  // The query must name its count `n`. first() needs at least one row, which a COUNT(*) without
  // GROUP BY gives even on an empty table; a query that can return no rows does not belong here.
  int contar(const QString& sql, const QVariantList& args = {}) {
    return DatabaseHelper::instance().database()->rawQuery(sql, args).first().value(QStringLiteral("n")).toInt();
  }

  // The shared note: 4.00 + 3.00 + 3.00 makes its 10.00. Only the first item has a barcode, and
  // the third is sold by the box. Tests copy it and change the number, because the access key is
  // derived from issuer and number and two notes with the same number would share a key.
  static Nota tresItens() {
    Nota n;
    n.numero = QStringLiteral("7001");
    n.total = QStringLiteral("10.00");
    n.itens = {Item{QStringLiteral("A-1"), QStringLiteral("7891234567895"), QStringLiteral("Feijão Carioca 1kg"),
                    QStringLiteral("UN"), QStringLiteral("2.0000"), QStringLiteral("2.00"), QStringLiteral("4.00")},
               Item{QStringLiteral("A-2"), QStringLiteral("SEM GTIN"), QStringLiteral("Açúcar Cristal 5kg"),
                    QStringLiteral("UN"), QStringLiteral("1.0000"), QStringLiteral("3.00"), QStringLiteral("3.00")},
               Item{QStringLiteral("A-3"), QStringLiteral("SEM GTIN"), QStringLiteral("Óleo de Soja 900ml"),
                    QStringLiteral("CX"), QStringLiteral("1.0000"), QStringLiteral("3.00"), QStringLiteral("3.00")}};
    // Three due dates with no value given. The wizard has to divide the total itself, which is
    // where the 333, 333 and 334 cents asserted in the posting test come from.
    n.duplicatas = {Duplicata{QStringLiteral("001"), QStringLiteral("2027-01-10"), {}},
                    Duplicata{QStringLiteral("002"), QStringLiteral("2027-02-10"), {}},
                    Duplicata{QStringLiteral("003"), QStringLiteral("2027-03-10"), {}}};
    return n;
  }

  QTemporaryDir dir_;
};

TEST_F(EntradaScreensTest, ChosenFileShowsIssuerAndRecipientAndAForeignRecipientInRed) {
  // Answers the file picker in place of a real window: respostaAbrir is the path it returns, and
  // pedidos() records each time the screen asked.
  SeletorArquivosTeste seletor;
  const QString xml = NfeEntradaXml::xml(tresItens());
  seletor.respostaAbrir = gravarXml(QStringLiteral("nota7001.xml"), xml.toUtf8());
  auto s = assistente();
  saveScreenshot(s.get(), QStringLiteral("importar_nfe_etapa0"));
  s->selecionarArquivoUnico();
  // A file that is accepted takes the wizard from step 0 to step 1 in the same call. If it was
  // refused, the popup's title in the message says why.
  ASSERT_EQ(s->etapa(), 1) << emTituloPopup().toStdString();
  ASSERT_EQ(seletor.pedidos().size(), 1);
  EXPECT_EQ(s->nomeArquivo(), QStringLiteral("nota7001.xml"));
  // A file's size is counted in bytes. The accented descriptions take two bytes per accented
  // letter in UTF-8, so xml.size(), which counts characters, would be smaller. A pasted note is
  // measured in characters instead.
  EXPECT_EQ(s->tamanhoArquivo(), xml.toUtf8().size());
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("emitenteNome"))->text(),
            QStringLiteral("Distribuidora Boa Safra Ltda"));
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("destinatarioNome"))->text(), QStringLiteral("Mercado Exemplo"));
  EXPECT_EQ(s->cfopEntradaInternoGeral(), QStringLiteral("1.102"));  // issuer in SP, company in SP
  auto* painel = s->findChild<QWidget*>(QStringLiteral("painelDestinatario"));
  ASSERT_TRUE(painel);
  EXPECT_TRUE(painel->property("confere").toBool());
  saveScreenshot(s.get(), QStringLiteral("importar_nfe_etapa1"));

  // the recipient check compares canonical documents, letters included
  const QString letras = cnpjComLetras();
  // `confere` is what the recipient panel must say, `retida` whether the import stops to ask. They
  // are separate because a company with no document on file cannot match, yet gives nothing to
  // compare with either, so its note is not held.
  struct Caso {
    QString destinatario, empresa;
    bool confere;
    bool retida;  // held for the user's word: the company has a document to compare with
  };
  // Row by row: another numeric document is red and held; the lettered one matches its punctuated
  // form, and matches again in lower case; a lettered recipient against the numeric company is red
  // and held; with the company's document blank the panel is red but the import goes straight
  // through.
  const Caso casos[] = {
      {kDestinatario, QStringLiteral("11.222.333/0001-81"), false, true},
      {letras, QStringLiteral("12.ABC.345/01DE-") + letras.right(2), true, false},
      {letras.toLower(), letras, true, false},
      {letras, kDestinatario, false, true},
      {kDestinatario, QString(), false, false},
  };
  // Numbers run from 8001 to 8005, one per case. Each number gives its own key, so the count of
  // stored notes for a case starts at zero and earlier cases cannot disturb it.
  int numero = 8000;
  for (const Caso& c : casos) {
    Nota n = tresItens();
    n.numero = QString::number(++numero);
    QString texto = NfeEntradaXml::xml(n);
    // Anchored on the dest tag, so the issuer's CNPJ and the key stay as they were. The key is
    // built from issuer and number, so changing the recipient does not make it disagree with the
    // note.
    texto.replace(QStringLiteral("<dest><CNPJ>") + kDestinatario, QStringLiteral("<dest><CNPJ>") + c.destinatario);
    {
      const auto preparo = preparoDoTeste();
      // The company's document is changed while the wizard is already open. The expected results
      // hold only if the wizard reads the setting at each import and does not keep what it saw
      // when it opened.
      ConfiguracaoRepository().set(QStringLiteral("cnpj_cpf"), c.empresa);
    }
    const QString chave = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
    // Counts the notes stored under this case's key. The -1 fallback keeps "the query gave
    // nothing" apart from a real zero, so the check that a held note wrote nothing cannot pass by
    // accident.
    const auto importadas = [&] {
      return DatabaseHelper::instance()
          .database()
          ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pre_entradas WHERE chave_nfe = ?"), {chave})
          .value_or(-1);
    };
    s->processarXmlString(texto, QStringLiteral("x.xml"), texto.size());
    auto* aviso = s->findChild<QDialog*>(QStringLiteral("confirmarOutroDestinatario"));
    if (c.retida) {
      // another company's note is held, nothing written, until the user says to import it
      ASSERT_TRUE(aviso) << c.destinatario.toStdString();
      EXPECT_EQ(importadas(), 0);
      // Closing may leave the dialog object alive for a while. Without the new name, findChild in
      // the next case could return this one and take it for a fresh question.
      aviso->setObjectName(QString());  // answered: the next case looks for its own
      aviso->close();
      // The last argument carries the user's word: with it true the same text passes the recipient
      // check and is stored, which the count of 1 below confirms.
      s->processarXmlString(texto, QStringLiteral("x.xml"), texto.size(), true);
    } else {
      EXPECT_FALSE(aviso);
    }
    EXPECT_EQ(importadas(), 1);
    ASSERT_EQ(s->etapa(), 1) << c.destinatario.toStdString();
    auto* p = s->findChild<QWidget*>(QStringLiteral("painelDestinatario"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->property("confere").toBool(), c.confere)
        << c.destinatario.toStdString() << " / " << c.empresa.toStdString();
    const QString titulo = s->findChild<QLabel*>(QStringLiteral("tituloDestinatario"))->text();
    // The red title goes with a mismatch, not with the question. In the last case, where the
    // company has no document, nothing was asked and the title still warns.
    EXPECT_EQ(titulo.startsWith(QStringLiteral("Atenção: O CNPJ do destinatário difere")), !c.confere);
    if (!c.confere && c.destinatario == letras)
      saveScreenshot(s.get(), QStringLiteral("importar_nfe_etapa1_destinatario"));
  }
}

// A note in its nfeProc, signed in process with a throw-away certificate of `cnpjSignatario`,
// its protocol carrying the note's own digest.
QString notaAssinadaPor(Nota n, const QString& cnpjSignatario) {
  // The passphrase is set before the certificate's password is encrypted below and before the
  // signer has to use it.
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
  TestPfx pfx;
  // The signatory's CNPJ follows the colon in the common name, the way company certificates are
  // issued in Brazil. Giving a CNPJ other than the issuer's is how a test makes a note signed by
  // someone else.
  pfx.commonName = QStringLiteral("ASSINANTE LTDA:") + cnpjSignatario;
  EmpresaCertificadoDigitalModel registro;
  registro.certificadoBlob = pfx.gerar();
  std::tie(registro.senhaCriptografada, registro.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(pfx.senha);
  // The note is signed bare, because its nfeProc wrapper and protocol are added by hand further
  // down, once the digest is known. `n` is a copy, so the caller's note keeps its own setting.
  n.comProtocolo = false;
  const QString chave = NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero);
  QString digest;
  // The signer hands back the digest through the last argument. The protocol repeats it in digVal,
  // so file and protocol agree and a refusal has to come from the signatory or the figures.
  QString assinada =
      FiscalSignerService::instance().assinarDocumentoNfe(registro, chave, NfeEntradaXml::xml(n), &digest);
  // An XML declaration may stand only at the start of a document, and the wrapper brings its own.
  // The +2 steps over the two characters of "?>".
  if (assinada.startsWith(QLatin1String("<?xml"))) assinada = assinada.mid(assinada.indexOf(QLatin1String("?>")) + 2);
  // The signed element is inserted as text and not parsed and written again, because a change
  // inside it, even in its spacing, could break the signature. trimmed() touches only what lies
  // around it.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
         assinada.trimmed() +
         QStringLiteral(
             "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>%1</chNFe>"
             "<dhRecbto>2026-12-10T10:16:00-03:00</dhRecbto><nProt>135260000012345</nProt>"
             "<digVal>%2</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
             "</infProt></protNFe></nfeProc>")
             .arg(chave, digest);
}

// A note that carries a protocol is green only once the authority confirmed it: one signed by
// another company, or whose figures disagree, says why in red; one that could not be confirmed
// (no certificate to ask with) says so in amber.
TEST_F(EntradaScreensTest, TheProtocolBadgeIsGreenOnlyForWhatTheAuthorityConfirmed) {
  Nota outroCnpj = tresItens();
  outroCnpj.numero = QStringLiteral("7401");
  Nota valores = tresItens();
  valores.numero = QStringLiteral("7402");
  // The signature is the issuer's own here, so the disagreement between total and items is what
  // has to fail the note.
  valores.total = QStringLiteral("9.00");  // the items sum 10.00
  Nota honesta = tresItens();
  honesta.numero = QStringLiteral("7403");
  struct Caso {
    const char* nome;
    QString xml;
    QString situacao;
    QString texto;  // part of the badge's text
  };
  // The first two are judged from the file itself and end as not authenticated. The third is
  // consistent and signed by its issuer, but the company has no certificate to ask the authority
  // with, so it stays unconfirmed; a sound file alone does not earn the green badge.
  const QList<Caso> casos{
      {"assinada por outro CNPJ", notaAssinadaPor(outroCnpj, QStringLiteral("11222333000181")),
       PreEntradaService::kFiscalNaoAutenticada, QStringLiteral("não é do emitente")},
      {"valores que não conferem", notaAssinadaPor(valores, valores.cnpjEmitente),
       PreEntradaService::kFiscalNaoAutenticada, QStringLiteral("Os valores da nota não conferem")},
      {"sem certificado para consultar", notaAssinadaPor(honesta, honesta.cnpjEmitente),
       PreEntradaService::kFiscalNaoConfirmada, QStringLiteral("Autorização não confirmada")},
  };
  for (const Caso& c : casos) {
    // Adds the case's name to failures inside the loop, which otherwise would all point to the
    // same lines.
    SCOPED_TRACE(c.nome);
    // A new wizard per case, so the badge found below cannot be one left by the previous note.
    auto s = assistente();
    s->processarXmlString(c.xml, QStringLiteral("n.xml"), c.xml.size());
    // The check may finish after processarXmlString returns, so step and badge are read once the
    // wizard says it is no longer working.
    QTRY_VERIFY(!s->processando());
    // A note that fails the checks is still imported and reaches step 1. The state is kept on the
    // note and shown there; it is the final entry that is held back by it.
    ASSERT_EQ(s->etapa(), 1) << emTituloPopup().toStdString();
    ASSERT_TRUE(s->preEntrada().has_value());
    EXPECT_EQ(s->preEntrada()->statusFiscalNfe, c.situacao);
    auto* badge = s->findChild<QLabel*>(QStringLiteral("badgeProtocolo"));
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->property("autorizada").toBool());
    EXPECT_TRUE(badge->text().contains(c.texto)) << badge->text().toStdString();
  }
}

// The authority is asked on a worker: while it has not answered the wizard keeps running its
// events and says what it waits for; the green badge comes only with the answer, read back.
TEST_F(EntradaScreensTest, TheAuthorityIsAskedWithoutFreezingTheWizard) {
  // A local server plays the tax authority. It is started before the company is prepared, because
  // prepararEmpresa receives it to set the company up against it.
  SefazTestServer sefaz;
  sefaz.start();
  const auto db = DatabaseHelper::instance().database();
  EmpresaModel empresa = emissao_teste::empresaDoCenario(kDestinatario);
  // The wizard falls back to this id when no store is chosen. With the scenario's own id the
  // certificate would belong to another company and the consultation would not be made for this
  // note.
  empresa.id = kEntradaEmpresaPadrao;  // the wizard's company without a store chosen
  emissao_teste::prepararEmpresa(db, &sefaz, empresa);
  Nota n = tresItens();
  n.numero = QStringLiteral("7501");
  const QString xml = notaAssinadaPor(n, n.cnpjEmitente);
  // The digest is read back from the signed XML so that the server's protocol can repeat it. A
  // confirmation about another digest would not speak of this file.
  const QString digest = FiscalSignerService::extrairDigestValue(xml);
  // The path is worked out with the same resolver and the hosts now in the database, so the answer
  // is registered where the consultation will arrive, without writing the service's address here.
  const QString caminho = QUrl(SefazEndpointResolver::resolver(false, 55, ServicoSefaz::consultaProtocolo,
                                                               QStringLiteral("SP"), SefazHosts::carregar(db))
                                   .url())
                              .path();
  // the authority answers only when the test lets it (or after a while, so nothing hangs)
  std::mutex m;
  std::condition_variable cv;
  bool liberada = false;
  // Runs while a request is being served and holds the reply back until the test sets the flag.
  // The limit of 20 seconds means that a failed assertion, which leaves the test before the flag
  // is set, does not block the server for good.
  sefaz.responder(caminho, [&](const SefazTestServer::Pedido& p) {
    std::unique_lock<std::mutex> trava(m);
    cv.wait_for(trava, std::chrono::seconds(20), [&] { return liberada; });
    const QString corpo = QString::fromUtf8(p.body);
    // Takes the key from the request itself: 7 is the length of "<chNFe>" and 44 that of an access
    // key. The reply therefore speaks of whatever note was asked about.
    const QString chave = corpo.mid(corpo.indexOf(QStringLiteral("<chNFe>")) + 7, 44);
    // The protocol number differs from the one written in the file on purpose, so the badge can
    // show which of the two was used.
    return SefazRespostas::retConsSitNFe(
        QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"), chave,
        SefazRespostas::protNFe(chave, digest, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"),
                                QStringLiteral("135260000000123")));
  });
  auto s = assistente();
  // Counts timer ticks as proof that the event loop runs. If the consultation blocked this thread,
  // the timer could not fire and the count would stay at zero.
  int ticks = 0;
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] { ++ticks; });
  relogio.start(5);
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  // The server has not been released yet, so finding the wizard at work right after the call shows
  // that the call came back without waiting for the answer.
  EXPECT_TRUE(s->processando());
  EXPECT_EQ(s->mensagemProcessamento(), QStringLiteral("Consultando a autorização da NF-e na SEFAZ..."));
  // The step moves on with the answer and not before it; until then the user sees the waiting
  // message on the first step.
  EXPECT_EQ(s->etapa(), 0);
  // the event loop runs while the authority is silent: on a loaded machine a tick can take long
  QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
  // After at least three ticks the wizard is still waiting, so the ticks happened during the
  // consultation and not after it.
  EXPECT_TRUE(s->processando());
  {
    std::lock_guard<std::mutex> trava(m);
    // Set with the mutex held. Otherwise the server's thread could test the flag, find it false
    // and start waiting just after the notification had gone out, and then sleep until its time
    // limit.
    liberada = true;
  }
  cv.notify_all();
  QTRY_VERIFY_WITH_TIMEOUT(!s->processando(), 10000);
  ASSERT_EQ(s->etapa(), 1) << emTituloPopup().toStdString();
  EXPECT_EQ(s->preEntrada()->statusFiscalNfe, PreEntradaService::kFiscalAutorizada);
  // Read again through a new repository, so the check covers the stored row and not just the copy
  // the wizard keeps in memory.
  EXPECT_EQ(PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(s->preEntrada()->id)->statusFiscalNfe,
            PreEntradaService::kFiscalAutorizada);
  auto* badge = s->findChild<QLabel*>(QStringLiteral("badgeProtocolo"));
  ASSERT_TRUE(badge);
  EXPECT_TRUE(badge->property("autorizada").toBool()) << badge->text().toStdString();
  // the authority's protocol, not the one written in the file (135260000012345)
  EXPECT_TRUE(badge->text().contains(QStringLiteral("135260000000123"))) << badge->text().toStdString();
  EXPECT_FALSE(badge->text().contains(QStringLiteral("135260000012345"))) << badge->text().toStdString();
}

TEST_F(EntradaScreensTest, ACancelledChoiceOrTextThatIsNotANoteStoresNothing) {
  SeletorArquivosTeste seletor;
  auto s = assistente();
  // An empty answer is what the picker gives when the user cancels. It must leave the wizard on
  // step 0 without an error popup.
  seletor.respostaAbrir.clear();
  s->selecionarArquivoUnico();
  EXPECT_EQ(s->etapa(), 0);
  EXPECT_EQ(emPopup(), nullptr);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM pre_entradas")), 0);

  // a single-byte code page is refused before anything is read
  seletor.respostaAbrir = gravarXml(QStringLiteral("latin1.xml"), QByteArray("<?xml version=\"1.0\"?><NFe>A\xe7"
                                                                             "\xfa"
                                                                             "car</NFe>"));
  // The bytes E7 FA are not valid UTF-8: E7 opens a three-byte sequence and FA cannot continue it.
  // In the literal the bytes are split from "car" because a hex escape takes as many hex digits as
  // follow, and "ca" would be swallowed by it.
  s->selecionarArquivoUnico();
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Erro ao Abrir Arquivo"));
  emFecharDialogos();

  // Well-formed XML of another document type. It gets the same title as the text below that is no
  // XML at all, so the user sees one kind of failure for both.
  s->processarXmlString(QStringLiteral("<cteProc><CTe/></cteProc>"), QStringLiteral("x.xml"), 10);
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Falha na Leitura do XML"));
  emFecharDialogos();
  s->processarXmlString(QStringLiteral("isto não é xml"), QStringLiteral("x.xml"), 10);
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Falha na Leitura do XML"));
  emFecharDialogos();
  EXPECT_EQ(s->etapa(), 0);
  // Neither refusal may leave a half-built note behind, in the wizard or in the table counted
  // next.
  EXPECT_FALSE(s->preEntrada());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM pre_entradas")), 0);

  // an empty paste does nothing and the dialog stays
  auto* d = s->colarXmlManualmente();
  ASSERT_TRUE(d);
  // Spaces and a line break, so the refusal depends on trimming the text and not just on testing
  // it for being empty.
  d->findChild<QPlainTextEdit*>(QStringLiteral("campoXmlColado"))->setPlainText(QStringLiteral("   \n  "));
  emBotao(d, QStringLiteral("Processar XML"))->click();
  QTest::qWait(20);
  EXPECT_TRUE(d->isVisible());
  QTest::qWait(AppButton::kGuardMs + 50);  // the button swallows a second press within its guard
  EXPECT_EQ(s->etapa(), 0);
  // a pasted note goes on to step 1 with its size in characters
  const QString xml = NfeEntradaXml::xml(tresItens());
  // Padding is put around the note on purpose. The size asserted below equals xml.size(), so the
  // three extra characters must be trimmed before the text is measured and read.
  d->findChild<QPlainTextEdit*>(QStringLiteral("campoXmlColado"))
      ->setPlainText(QStringLiteral("  ") + xml + QStringLiteral("\n"));
  emBotao(d, QStringLiteral("Processar XML"))->click();
  // Waited for because the step may change some moments after the click. The given name
  // xml_colado.xml tells a pasted note from a chosen file later on.
  QTRY_COMPARE_WITH_TIMEOUT(s->etapa(), 1, 3000);
  EXPECT_EQ(s->nomeArquivo(), QStringLiteral("xml_colado.xml"));
  EXPECT_EQ(s->tamanhoArquivo(), xml.size());
}

TEST_F(EntradaScreensTest, UnlinkedItemsBlockTheAdvanceWithTheirCount) {
  auto s = assistente();
  const QString xml = NfeEntradaXml::xml(tresItens());
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  ASSERT_EQ(s->etapa(), 1);
  // Ctrl+S is the keyboard's way forward from the summary. The second press further down, now on
  // step 2, is the one that meets the unlinked items.
  QTest::keyClick(s.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(s->etapa(), 2);
  ASSERT_EQ(s->preEntrada()->itensSemVinculo(), 3);
  saveScreenshot(s.get(), QStringLiteral("importar_nfe_etapa2"));
  QTest::qWait(300);  // past the shortcut frame's debounce
  // an alert left flagged open by an earlier suite's closed window keeps later ones away
  const bool alertaLivre = !AppToast::isAlertOpen();
  QTest::keyClick(s.get(), Qt::Key_S, Qt::ControlModifier);
  // The store has none of the three products, so all three items are without a link and the
  // advance is refused.
  EXPECT_EQ(s->etapa(), 2);
  if (alertaLivre) {
    EXPECT_EQ(emToast(s.get()), QStringLiteral("Vincule ou cadastre os 3 produto(s) pendente(s) antes de avançar."));
  }
  emFecharDialogos();

  // the list's own keys move the selection; F3 then acts on the selected item
  auto* lista = s->findChild<QWidget*>(QStringLiteral("listaItensNfe"));
  ASSERT_TRUE(lista);
  lista->setFocus();
  QTest::keyClick(lista, Qt::Key_Down);
  QTest::keyClick(lista, Qt::Key_End);
  EXPECT_EQ(s->itemSelecionado(), 2);
  QTest::keyClick(lista, Qt::Key_Up);
  EXPECT_EQ(s->itemSelecionado(), 1);
  // The shortcut frame ignores presses that follow too closely, so the F3 sent right after the
  // arrows needs this pause.
  QTest::qWait(300);
  QTest::keyClick(s.get(), Qt::Key_F3);
  auto* vincular = emDialogo<AppDialog>("dialogoVincularProduto");
  ASSERT_TRUE(vincular);
  EXPECT_TRUE(
      vincular->findChild<QLabel*>(QStringLiteral("dialogSubtitle"))->text().startsWith(QStringLiteral("Item 2:")));
  emFecharDialogos();

  // filters and search over the items
  EXPECT_EQ(s->itensFiltrados().size(), 3);
  // A fragment of the first item's barcode. The other two items have no barcode, so just A-1
  // remains.
  s->setFiltroTexto(QStringLiteral("78912345"));
  ASSERT_EQ(s->itensFiltrados().size(), 1);
  EXPECT_EQ(s->itensFiltrados().first().codigoProdutoFornecedor, QStringLiteral("A-1"));
  s->executarVoltarOuCancelar();  // Esc with text clears the search and keeps the step
  EXPECT_EQ(s->etapa(), 2);
  EXPECT_EQ(s->itensFiltrados().size(), 3);
  // Nothing is linked at this point, so this filter leaves the list empty and a label has to
  // explain it to the user instead of a blank area.
  s->setFiltroItens(QStringLiteral("VINCULADOS"));
  EXPECT_TRUE(s->itensFiltrados().isEmpty());
  EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("listaItensVazia")));
  s->setFiltroItens(QStringLiteral("TODOS"));

  // the step indicator jumps to the review without the check
  EXPECT_FALSE(s->etapaClicavel(4));
  // The jump reaches the review with three items still unlinked. The check therefore has to be
  // made again on confirming, which the popup and the absence of payables below show.
  s->irParaEtapa(3);
  EXPECT_EQ(s->etapa(), 3);
  s->confirmarEntradaDefinitiva();
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Pendências Impeditivas Detectadas"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM contas_pagar WHERE documento_numero LIKE '7001%'")), 0);
}

// A box of the supplier's against the product's unit: the list counts and shows the pending
// conversion, the factor applied settles it so the entry can go on, F2 offers no second product
// for a linked item, and "Vincular" finds a product by its exact barcode in the catalogue.
TEST_F(EntradaScreensTest, AConversionAppliedSettlesTheItemAndTheLinkSearchesTheCatalogue) {
  // Two products prepare the two cases: the first has the barcode of the note's first item, so the
  // import links it by itself; the second has a barcode the note does not mention and must be
  // linked by hand.
  ProdutoRepository produtos(SyncOutboxPort::padrao());
  ProdutoModel feijao(QStringLiteral("F-01"), QStringLiteral("Feijão da Casa"), 150, 300);
  feijao.codigoBarras = QStringLiteral("7891234567895");
  feijao.unidade = QStringLiteral("UN");
  {
    const auto preparo = preparoDoTeste();
    feijao.id = produtos.insert(feijao);
  }
  ProdutoModel acucar(QStringLiteral("A-77"), QStringLiteral("Açúcar da Casa"), 200, 400);
  acucar.codigoBarras = QStringLiteral("7894900011517");
  acucar.unidade = QStringLiteral("UN");
  {
    const auto preparo = preparoDoTeste();
    acucar.id = produtos.insert(acucar);
  }
  Nota n = tresItens();
  // The product is kept in UN and the note now sells CX. The link is found, but how many units a
  // box holds is unknown, so the item waits for a factor.
  n.itens[0].unidade = QStringLiteral("CX");
  auto s = assistente();
  s->activateWindow();
  // Focus and the active modal window used below exist only for an active window, so nothing is
  // typed until this one has become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
  const QString xml = NfeEntradaXml::xml(n);
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  QTest::keyClick(s.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(s->etapa(), 2);
  // Reads the item straight from the table. Filtering by item number alone is enough because this
  // test stores a single note.
  const auto status = [](int numero) {
    return DatabaseHelper::instance()
        .database()
        ->rawQuery(
            QStringLiteral("SELECT status_item, quantidade_estoque FROM pre_entrada_itens WHERE numero_item = ?"),
            {numero})
        .first();
  };
  ASSERT_EQ(status(1).value(QStringLiteral("status_item")).toString(), QStringLiteral("CONVERSAO_PENDENTE"));
  // Searches for the label at each call and does not keep a pointer, because the step rebuilds its
  // widgets when an item changes. A label that is not there gives an empty string.
  const auto badge = [&](const char* nome) {
    auto* l = s->findChild<QLabel*>(QLatin1String(nome));
    return l ? l->text() : QString();
  };
  EXPECT_EQ(badge("contadorConversoes"), QStringLiteral("Conversões: 1"));
  EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("conversaoPendente1")));

  // F2 on the linked item: no product form with its barcode
  QTest::qWait(300);
  // The product form would carry the item's barcode, which a product already has. The test
  // therefore expects no form at all for an item with a link.
  QTest::keyClick(s->findChild<QWidget*>(QStringLiteral("listaItensNfe")), Qt::Key_F2);
  QTest::qWait(20);
  EXPECT_FALSE(s->findChild<ProdutoFormPage*>()) << "a second product offered for a linked item";
  emFecharDialogos();

  // the factor applied: the item is ready and the entry no longer waits for it
  ASSERT_TRUE(s->abrirModalConversaoEmbalagem(s->preEntrada()->itens.first()));
  auto* conversao = QApplication::activeModalWidget();
  ASSERT_TRUE(conversao);
  // the factor typed and Enter applies it
  auto* fator = conversao->findChild<QLineEdit*>(QStringLiteral("campoFator"));
  fator->setText(QStringLiteral("12"));
  fator->setFocus();
  QTest::keyClick(fator, Qt::Key_Return);
  // Waiting on the table, not on the dialog, proves that Enter stored the factor: the invoice's 2
  // boxes at 12 units become the 24 units to be put in stock.
  QTRY_COMPARE(status(1).value(QStringLiteral("status_item")).toString(), QStringLiteral("OK"));
  EXPECT_DOUBLE_EQ(status(1).value(QStringLiteral("quantidade_estoque")).toDouble(), 24.0);
  EXPECT_EQ(s->preEntrada()->itensConversaoPendente(), 0);
  // The badge counts the items that involve a conversion, settled or not, so it still shows 1.
  // What disappears with the factor is the mark on the row, checked on the next line.
  EXPECT_EQ(badge("contadorConversoes"), QStringLiteral("Conversões: 1"));
  EXPECT_FALSE(s->findChild<QLabel*>(QStringLiteral("conversaoPendente1")));

  // ↓ from the rebuilt list reaches the next item; F3 finds the product by its exact barcode
  emFecharDialogos();
  s->activateWindow();
  // Applying the factor rebuilt the list, so the one holding the keys must be the new widget. It
  // is looked up again inside the wait, as a pointer taken earlier would be to the old list.
  QTRY_VERIFY(QApplication::focusWidget() == s->findChild<QWidget*>(QStringLiteral("listaItensNfe")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(s->itemSelecionado(), 1);
  QTest::qWait(300);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
  auto* vincular = emDialogo<AppDialog>("dialogoVincularProduto");
  ASSERT_TRUE(vincular);
  auto* busca = vincular->findChild<AppProductSearchAutocomplete*>(QStringLiteral("buscaProdutoVinculo"));
  ASSERT_TRUE(busca);
  // The whole barcode is typed, so one suggestion is expected and Enter has no other product to
  // choose.
  QTest::keyClicks(busca->input(), QStringLiteral("7894900011517"));
  QTRY_COMPARE(busca->sugestoes().size(), 1);
  QTest::keyClick(busca->input(), Qt::Key_Return);
  // Compared with the id the repository gave when the product was created, so the link is to that
  // product and not to one with a similar name.
  QTRY_COMPARE(DatabaseHelper::instance()
                   .database()
                   ->rawQuery(QStringLiteral("SELECT produto_id FROM pre_entrada_itens WHERE numero_item = 2"))
                   .first()
                   .first()
                   .toString(),
               acucar.id);

  // the classification screen's link dialog searches the same catalogue
  emFecharDialogos();
  ClassificacaoNfeScreen c;
  c.resize(1280, 820);
  c.show();
  c.selecionarPreEntrada(s->preEntrada()->id);
  ASSERT_TRUE(c.preEntrada());
  // The third item is used because it is the one still without a product; the search there goes by
  // the internal code F-01, not by name or barcode.
  ASSERT_TRUE(c.abrirModalVincularProduto(c.preEntrada()->itens.at(2)));
  auto* dialogo = emDialogo<AppDialog>("dialogoVincularClassificacao");
  ASSERT_TRUE(dialogo);
  auto* buscaC = dialogo->findChild<AppProductSearchAutocomplete*>(QStringLiteral("buscaProdutoClassificacao"));
  ASSERT_TRUE(buscaC);
  QTest::keyClicks(buscaC->input(), QStringLiteral("F-01"));
  QTRY_COMPARE(buscaC->sugestoes().size(), 1);
  EXPECT_EQ(buscaC->sugestoes().first().id, feijao.id);
}

// The product form opened from an invoice line offers the store's categories, as the
// product screen's form does, and keeps that field's rule (the mark, no refusal).
TEST_F(EntradaScreensTest, TheNewProductFormOfAnItemListsTheStoresCategories) {
  // The repository needs an outbox to write to. This one belongs to the test and is declared
  // before the repository that uses it, so it is destroyed after it.
  OutboxDeTeste fila;
  auto repo = std::make_shared<CategoriaRepository>(DatabaseHelper::instance().database(), fila);
  {
    const auto preparo = preparoDoTeste();
    for (const char* nome : {"Mercearia Seca", "Bebidas Frias"}) repo->insert(CategoriaModel(QString::fromUtf8(nome)));
  }
  // An inactive category sits in the same table as the other two, to show that the form filters
  // and does not list whatever is stored.
  CategoriaModel inativa(QStringLiteral("Fora de Linha"));
  inativa.ativo = false;
  {
    const auto preparo = preparoDoTeste();
    repo->insert(inativa);
  }
  CategoriaProvider categorias(repo);
  EntradaDependencias d;
  // The screen receives a plain pointer and does not own the provider. `categorias` is declared
  // before the screen, so it is destroyed after it.
  d.categorias = &categorias;
  ImportarNfeScreen s(d);
  s.resize(1280, 820);
  s.show();
  const QString xml = NfeEntradaXml::xml(tresItens());
  s.processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  ASSERT_EQ(s.etapa(), 1);
  QTest::keyClick(&s, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(s.etapa(), 2);
  s.abrirModalCadastrarNovoProduto(s.preEntrada()->itens.first());
  ProdutoFormPage* form = nullptr;
  // The form is built after the call returns and opens inside the window, so it is searched for
  // repeatedly under window() and not as a child of the step.
  QTRY_VERIFY((form = s.window()->findChild<ProdutoFormPage*>()) != nullptr);
  AppDropdown* categoria = nullptr;
  // The dropdown can exist before its options are loaded. Waiting for two entries keeps the names
  // below from being read too early.
  QTRY_VERIFY((categoria = form->findChild<AppDropdown*>(QStringLiteral("categoria"))) != nullptr &&
              categoria->combo()->count() >= 2);
  QStringList nomes;
  for (int i = 0; i < categoria->combo()->count(); ++i) nomes << categoria->combo()->itemText(i);
  EXPECT_TRUE(nomes.contains(QStringLiteral("Mercearia Seca"))) << nomes.join(QLatin1String(" | ")).toStdString();
  EXPECT_TRUE(nomes.contains(QStringLiteral("Bebidas Frias")));
  EXPECT_FALSE(nomes.contains(QStringLiteral("Fora de Linha")));
  // The text the dropdown shows when it has nothing to offer. It must be gone once real categories
  // are there.
  EXPECT_FALSE(nomes.contains(QStringLiteral("Nenhuma opção disponível")));
  // Nothing is chosen on the user's behalf: the invoice says nothing about the store's categories,
  // so the field stays at its prompt.
  EXPECT_EQ(categoria->shownText(), QStringLiteral("Selecione uma opção"));
}

// A product registered from a supplier's item sells under the shop's regime, as "register all"
// gives it: resold under tax substitution when the item came so, else the form's new-product
// defaults; NCM and CEST kept when the official tables hold them; the supplier's codes shown.
TEST_F(EntradaScreensTest, ANewProductFromAnItemTakesOnlyCodesValidForTheShop) {
  // The first three fields are what goes in, the shop's regime code and the item's ICMS code and
  // CFOP; the last two are what the new product must have.
  struct Caso {
    const char* crt;
    const char* icms;
    const char* cfop;
    const char* icmsEsperado;
    const char* cfopEsperado;
  };
  // The supplier's code survives only as the shop's own regime can use it. With regime 1 the
  // substitution rows end in 500 and 5405 and the others in 102 and 5102; with regime 3 they end
  // in 60 and 5405 or in 00 and 5102. "5.405" shows that a dotted CFOP is understood too.
  const Caso casos[] = {
      {"1", "00", "6102", "102", "5102"},  // Simples: a CST is no CSOSN; interstate is the supplier's sale
      {"1", "102", "5102", "102", "5102"}, {"1", "500", "5.405", "500", "5405"},
      {"1", "10", "6403", "500", "5405"},  // bought under substitution: resold as such
      {"3", "00", "5405", "60", "5405"},   {"3", "10", "6403", "60", "5405"},
      {"3", "102", "6102", "00", "5102"},  // normal regime: a CSOSN is no CST
      {"3", "", "1102", "00", "5102"},     // nothing said, or an entry CFOP
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.crt) + " " + c.icms + " " + c.cfop);
    PreEntradaItemModel item;
    item.cfopXml = QString::fromLatin1(c.cfop);
    NfeItemXmlModel ni;
    // For an empty code the field is left as the model creates it, so the last row tests an item
    // that brought no ICMS code and not one with an empty text.
    if (*c.icms) ni.csosnCst = QString::fromLatin1(c.icms);
    // A static function, so the whole table runs without opening a window or importing a note. No
    // product base is passed, hence the nullopt.
    const ProdutoModel p = ImportarNfeScreen::produtoPreenchido(item, ni, std::nullopt, QString::fromLatin1(c.crt));
    EXPECT_EQ(p.csosnCst, QString::fromLatin1(c.icmsEsperado));
    EXPECT_EQ(p.cfopPadrao, QString::fromLatin1(c.cfopEsperado));
  }
  // NCM and CEST only as the official tables hold them; a CEST alone means substitution
  {
    PreEntradaItemModel item;
    item.ncmXml = QStringLiteral("22021000");
    NfeItemXmlModel ni;
    ni.cest = QStringLiteral("0300700");
    ni.csosnCst = QStringLiteral("00");
    const ProdutoModel p = ImportarNfeScreen::produtoPreenchido(item, ni, std::nullopt, QStringLiteral("3"));
    EXPECT_EQ(p.ncm.value_or(QString()), QStringLiteral("22021000"));
    EXPECT_EQ(p.cest.value_or(QString()), QStringLiteral("0300700"));
    // CST 00 on its own would give 00/5102 under regime 3, as in the table above. The CEST is what
    // turns the product into one resold under substitution.
    EXPECT_EQ(p.csosnCst + QLatin1Char('/') + p.cfopPadrao, QStringLiteral("60/5405"));
    // Codes the official tables do not hold are dropped and not copied, so both fields come back
    // without a value instead of with a wrong one.
    item.ncmXml = QStringLiteral("99999999");
    ni.cest = QStringLiteral("9999999");
    const ProdutoModel fora = ImportarNfeScreen::produtoPreenchido(item, ni, std::nullopt, QStringLiteral("3"));
    EXPECT_FALSE(fora.ncm.has_value());
    EXPECT_FALSE(fora.cest.has_value());
  }

  // the form of a Simples shop for an item the supplier sold with CST 00 and CFOP 6102
  {
    const auto preparo = preparoDoTeste();
    // Changed before the wizard opens, so the form created from it already reads the Simples
    // regime.
    DatabaseHelper::instance().database()->rawUpdate(QStringLiteral("UPDATE empresa SET crt = '1'"));
  }
  Nota n = tresItens();
  n.itens.first().cfop = QStringLiteral("6102");
  n.itens.first().icms = QStringLiteral(
      "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS>"
      "</ICMS00>");
  auto s = assistente();
  const QString xml = NfeEntradaXml::xml(n);
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  ASSERT_EQ(s->etapa(), 1) << emTituloPopup().toStdString();
  s->abrirModalCadastrarNovoProduto(s->preEntrada()->itens.first());
  ProdutoFormPage* form = nullptr;
  // The form exists before its catalogues are ready. `carregado` is waited for because the chosen
  // ICMS and CFOP items are looked up in them.
  QTRY_VERIFY((form = s->window()->findChild<ProdutoFormPage*>()) != nullptr && form->carregado());
  EXPECT_EQ(form->regime(), QStringLiteral("SIMPLES"));
  // the shop's own codes for a new product, chosen in the official catalogues
  EXPECT_EQ(form->estado().csosnCst, QStringLiteral("102"));
  EXPECT_EQ(form->estado().cfop, QStringLiteral("5102"));
  // The estado holds the bare code and, apart from it, the catalogue entry chosen for it. Both are
  // checked, since a code without its entry would show as an unselected field.
  ASSERT_TRUE(form->estado().icmsItem.has_value());
  EXPECT_EQ(form->estado().icmsItem->codigo, QStringLiteral("102"));
  ASSERT_TRUE(form->estado().cfopItem.has_value());
  // The catalogue may write the code with a dot, so the dot is taken out before comparing it with
  // 5102.
  EXPECT_EQ(QString(form->estado().cfopItem->codigo).remove(QLatin1Char('.')), QStringLiteral("5102"));
  auto* referencia = form->findChild<QWidget*>(QStringLiteral("referenciaFiscal"));
  ASSERT_TRUE(referencia);
  QString texto;
  // The labels are joined without a separator, so the test does not depend on how many labels the
  // reference block uses, only on each phrase being whole within one.
  for (QLabel* l : referencia->findChildren<QLabel*>()) texto += l->text();
  // The supplier's 00 and 6102 are shown as a reference while the product itself keeps 102 and
  // 5102, so the user can see what was set aside.
  EXPECT_TRUE(texto.contains(QStringLiteral("CST/CSOSN 00")) && texto.contains(QStringLiteral("CFOP 6102")))
      << texto.toStdString();
}

TEST_F(EntradaScreensTest, InitialInstalmentsGiveTheRemainderToTheLastOne) {
  PreEntradaModel pre;
  // The note is worth 1000 cents. The instalments without a value of their own share what the
  // valued ones leave of this sum.
  pre.valorTotalCentavos = 1000;
  NfeXmlModel n;
  n.numero = QStringLiteral("55");
  n.chaveAcesso = QStringLiteral("K");
  n.emitente.razaoSocial = QStringLiteral("Atacado Sul Ltda");
  n.emitente.nomeFantasia = QStringLiteral("Atacado Sul");
  struct Caso {
    QList<qint64> valores;
    QList<qint64> esperado;
  };
  // Traces: 1000 / 3 is 333, with the one cent left over going to the last, 334. With 400 given,
  // the remaining 600 makes 300 and 300. With 700 in the middle, 300 is left and makes 150 on
  // either side. With 1200 given nothing is left, so the other gets 0 and not a negative value.
  const Caso casos[] = {
      {{0, 0, 0}, {333, 333, 334}},
      {{0, 0}, {500, 500}},
      {{400, 0, 0}, {400, 300, 300}},  // what the valued one leaves, never above the note
      {{0, 700, 0}, {150, 700, 150}},
      {{1200, 0}, {1200, 0}},  // a note's own excess is shown as it came: the entry refuses it
      {{600, 400}, {600, 400}},
  };
  for (const Caso& c : casos) {
    // The same note model serves all the cases, so the instalments of the previous one have to go
    // first.
    n.duplicatas.clear();
    for (int i = 0; i < c.valores.size(); ++i) {
      NfeDuplicataXmlModel d;
      d.numero = QStringLiteral("00%1").arg(i + 1);
      d.valorCentavos = c.valores[i];
      n.duplicatas << d;
    }
    QList<qint64> valores;
    for (const ContaPagarModel& p : ImportarNfeScreen::montarParcelasIniciais(pre, n)) valores << p.valorCentavos;
    EXPECT_EQ(valores, c.esperado);
  }
  n.duplicatas.clear();
  const QDateTime agora(QDate(2026, 12, 1), QTime(10, 0));
  // Without instalments in the note a single one is made, for the whole value and due in 30 days.
  // The current time is passed in, so the due date can be compared exactly and does not depend on
  // the day the test runs.
  const auto uma = ImportarNfeScreen::montarParcelasIniciais(pre, n, agora);
  ASSERT_EQ(uma.size(), 1);
  EXPECT_EQ(uma.first().valorCentavos, 1000);
  EXPECT_EQ(uma.first().dataVencimento, agora.addDays(30));
  // The trade name is preferred to the registered name "Atacado Sul Ltda" in the payable's
  // description.
  EXPECT_EQ(uma.first().descricao, QStringLiteral("NF-e 55 - Atacado Sul"));
  // The same state, whatever its case, gives the in-state code. Two unknown states are not taken
  // as equal: they give the out-of-state one.
  EXPECT_EQ(ImportarNfeScreen::cfopPadrao(QStringLiteral("sp"), QStringLiteral("SP")), QStringLiteral("1.102"));
  EXPECT_EQ(ImportarNfeScreen::cfopPadrao(QString(), QString()), QStringLiteral("2.102"));
  // A comma is the decimal mark and a single decimal digit means tenths: 12,5 is 12.50, or 1250
  // cents.
  EXPECT_EQ(ImportarNfeScreen::lerCentavos(QStringLiteral("12,5")), 1250);
}

TEST_F(EntradaScreensTest, TheSupplierLookUpSetsAccentsAndCaseAside) {
  const QString agora = QStringLiteral("2026-01-01T00:00:00.000Z");
  {
    const auto preparo = preparoDoTeste();
    // The accent is in the registered name and the trade name is in capitals, so the terms below
    // can test the two columns and the two kinds of difference.
    DatabaseHelper::instance().database()->insert(QStringLiteral("fornecedores"),
                                                  {{"id", "forn-acento"},
                                                   {"razao_social", QStringLiteral("Laticínios Serra Azul")},
                                                   {"nome_fantasia", QStringLiteral("LEITE DA SERRA")},
                                                   {"criado_em", agora},
                                                   {"atualizado_em", agora}});
  }
  auto s = assistente();
  const QString xml = NfeEntradaXml::xml(tresItens());
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  AppOverlayDialog* d = s->vincularFornecedorExistente();
  ASSERT_TRUE(d);
  auto* campo = d->findChild<QLineEdit*>(QStringLiteral("campoBuscaFornecedor"));
  auto* area = d->findChild<QScrollArea*>();
  ASSERT_TRUE(campo && area);
  // The last term guards the search against SQL wildcards: "_" stands for any one character in
  // LIKE, so passed on as typed it would match "laticínios". It has to be taken literally and find
  // nothing.
  for (const auto& [termo, linhas] : {std::pair{"laticinios SERRA", 1}, std::pair{"leite da serra", 1},
                                      std::pair{"LATICÍNIOS", 1}, std::pair{"latic_nios", 0}}) {
    campo->setText(QString::fromUtf8(termo));
    QTest::keyClick(campo, Qt::Key_Return);
    // Counts the rows drawn in the list and not the result of a query, so it covers both the
    // search and the redraw after Enter.
    EXPECT_EQ(area->widget()->findChildren<QFrame*>(QStringLiteral("linhaFornecedor")).size(), linhas) << termo;
  }
  d->reject();
}

TEST_F(EntradaScreensTest, TheWizardPostsTheEntryAndTheHistoryReopensIt) {
  empresaDasEntradas();
  auto s = assistente();
  const QString xml = NfeEntradaXml::xml(tresItens());
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  ASSERT_EQ(s->etapa(), 1);
  s->executarAvancarOuSalvar();
  ASSERT_EQ(s->etapa(), 2);
  // Creates a product for each unlinked item at once, which is the shortest way past the check
  // that holds the wizard on step 2.
  s->cadastrarTodosPendentesEmLote();
  ASSERT_EQ(s->preEntrada()->itensSemVinculo(), 0) << emTituloPopup().toStdString();
  // The supplier may already have been recognised by the import. The form is opened only when it
  // was not, and its data come from the note, so saving it as it stands is enough.
  if (!s->fornecedor()) {
    auto* d = s->abrirCadastroFornecedorAssistido();
    ASSERT_TRUE(d);
    emBotao(d, QStringLiteral("Salvar Fornecedor e Vincular"))->click();
  }
  ASSERT_TRUE(s->preEntrada()->fornecedorCadastrado());
  s->executarAvancarOuSalvar();
  ASSERT_EQ(s->etapa(), 3);
  saveScreenshot(s.get(), QStringLiteral("importar_nfe_etapa3"));
  ASSERT_EQ(s->parcelas().size(), 3);
  // 1000 cents in three parts leave 334 for the last; the stored payables are compared with the
  // same figures after the entry.
  EXPECT_EQ(s->parcelas().last().valorCentavos, 334);
  // each instalment's date is whole in its box, clear button and all
  for (int i = 0; i < 3; ++i) {
    auto* campo = s->findChild<CustomDateField*>(QStringLiteral("vencimentoParcela%1").arg(i));
    ASSERT_TRUE(campo);
    QLineEdit* e = campo->input();
    ASSERT_EQ(e->text().size(), 10) << e->text().toStdString();
    // Width available for the text against the width the font needs. The 4 px allow for the
    // field's inner margins, and a clear button that takes too much room would fail here as a date
    // cut off at its end.
    EXPECT_GE(e->contentsRect().width() - 4, e->fontMetrics().horizontalAdvance(e->text()))
        << "parcela " << i << ": a caixa tem " << e->contentsRect().width() << " px";
  }
  // the review says, before the button, that the file proves nothing by itself
  auto* situacao = s->findChild<QLabel*>(QStringLiteral("textoSituacaoFiscalEntrada"));
  ASSERT_TRUE(situacao);
  EXPECT_EQ(situacao->text(), QStringLiteral("Situação na SEFAZ: NF-e XML sem assinatura digital"));
  // a note without signature enters only once the user confirms, named as such
  s->confirmarEntradaDefinitiva();
  // The first confirmation only opens the question. The step and the payables are checked before
  // answering, to show that nothing was written while it was open.
  EXPECT_EQ(s->etapa(), 3);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM contas_pagar WHERE documento_numero LIKE '7001%'")), 0);
  // Presses the confirming button and gives back what was asked, which must name the reason that
  // applies to this note: it has no signature.
  const QString pergunta = emEntradaSemSefaz(true);
  EXPECT_TRUE(pergunta.contains(QStringLiteral("não tem assinatura digital"))) << pergunta.toStdString();
  ASSERT_EQ(s->etapa(), 4) << emTituloPopup().toStdString();
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("tituloResultado"))->text(),
            QStringLiteral("Nota Fiscal Importada sem a Confirmação da SEFAZ"));
  // An entry made without the authority's word leaves exactly one audit row. The company row
  // created at the start of the test is what that row refers to.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM auditoria_fiscal WHERE operacao = "
                                  "'ENTRADA_SEM_CONFIRMACAO_SEFAZ'")),
            1);
  saveScreenshot(s.get(), QStringLiteral("importar_nfe_etapa4"));
  // The documents are numbered 7001/…, so ordering by number gives the instalments in their order
  // and the last row is the one with the remainder.
  const auto pagar = DatabaseHelper::instance().database()->rawQuery(QStringLiteral(
      "SELECT valor_centavos FROM contas_pagar WHERE documento_numero LIKE '7001/%' ORDER BY documento_numero"));
  ASSERT_EQ(pagar.size(), 3);
  EXPECT_EQ(pagar[0].value(QStringLiteral("valor_centavos")).toLongLong(), 333);
  EXPECT_EQ(pagar[2].value(QStringLiteral("valor_centavos")).toLongLong(), 334);
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("resultadoContasPagar"))->text(),
            QStringLiteral("3 parcela(s) gerada(s)"));

  // a new note with payables off writes none
  s->importarOutraNota();
  EXPECT_EQ(s->etapa(), 0);
  Nota outra = tresItens();
  outra.numero = QStringLiteral("7002");
  const QString xml2 = NfeEntradaXml::xml(outra);
  s->processarXmlString(xml2, QStringLiteral("n2.xml"), xml2.size());
  ASSERT_EQ(s->etapa(), 1);
  s->executarAvancarOuSalvar();
  // The supplier form is not needed this time: the second note has the same issuer, who was
  // registered with the first one.
  s->cadastrarTodosPendentesEmLote();
  s->executarAvancarOuSalvar();
  ASSERT_EQ(s->etapa(), 3);
  // Set on the review step, before confirming. The query below uses the number 7002, so the three
  // payables of the first note do not count.
  s->setGerarContasPagar(false);
  s->confirmarEntradaDefinitiva();
  emEntradaSemSefaz(true);
  ASSERT_EQ(s->etapa(), 4) << emTituloPopup().toStdString();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM contas_pagar WHERE documento_numero LIKE '7002%'")), 0);
  EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("resultadoContasPagar"))->text(), QStringLiteral("Não gerado"));

  // the history lists both and reopens a concluded one on its result
  s->importarOutraNota();
  auto* h = s->abrirHistoricoImportacoes();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->property("linhas").toInt(), 2);
  saveScreenshot(h, QStringLiteral("importar_nfe_historico"));
  // The list filters as the text changes, without Enter. The dialog exposes the number of rows
  // shown as a property, which the test reads instead of counting widgets.
  h->findChild<QLineEdit*>(QStringLiteral("buscaHistorico"))->setText(QStringLiteral("7001"));
  EXPECT_EQ(h->property("linhas").toInt(), 1);
  auto* abrir = h->findChild<AppButton*>(QStringLiteral("abrirHistorico_7001"));
  ASSERT_TRUE(abrir);
  EXPECT_EQ(abrir->label(), QStringLiteral("Visualizar"));
  abrir->click();
  // A finished note reopens on its result and not on an earlier step, so it cannot be walked
  // through and entered a second time. The button reading "Visualizar" says the same to the user.
  EXPECT_EQ(s->etapa(), 4);
  EXPECT_EQ(s->preEntrada()->numeroNfe, QStringLiteral("7001"));
  EXPECT_EQ(s->preEntrada()->status, StatusPreEntrada::entradaConcluida);

  // the entry history lists what was entered, with its stored XML
  HistoricoEntradasScreen historico;
  historico.resize(1280, 820);
  historico.show();
  ASSERT_EQ(historico.lista().size(), 2);
  EXPECT_EQ(historico.findChild<QLabel*>(QStringLiteral("totalEntradas"))->text(), QStringLiteral("2"));
  // Two entries but one supplier, since both notes came from the same issuer; the figure counts
  // distinct suppliers.
  EXPECT_EQ(historico.findChild<QLabel*>(QStringLiteral("totalFornecedores"))->text(), QStringLiteral("1"));
  saveScreenshot(&historico, QStringLiteral("historico_entradas"));
  auto* xmlDialogo = historico.exibirXmlOriginal(historico.lista().first());
  ASSERT_TRUE(xmlDialogo);
  auto* texto = xmlDialogo->findChild<QPlainTextEdit*>(QStringLiteral("xmlOriginal"));
  ASSERT_TRUE(texto);
  // The stored text still has its nfeProc wrapper, so what is shown is the imported document with
  // its protocol part and not just the note inside it.
  EXPECT_TRUE(texto->toPlainText().contains(QStringLiteral("<nfeProc")));
  emFecharDialogos();
  historico.setBusca(QStringLiteral("7002"));
  ASSERT_EQ(historico.lista().size(), 1);
  EXPECT_EQ(historico.lista().first().numeroNfe, QStringLiteral("7002"));
}

// On both roads the note's fiscal state decides the entry: a cancelled one is refused with the
// reason and nothing enters; one not yet confirmed enters only after the question names why, and
// the classification's result says it went in without the authority's word.
TEST_F(EntradaScreensTest, BothScreensHoldTheEntryOnTheNotesFiscalState) {
  empresaDasEntradas();
  auto s = assistente();
  Nota n = tresItens();
  n.numero = QStringLiteral("7901");
  const QString xml = NfeEntradaXml::xml(n);
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  ASSERT_EQ(s->etapa(), 1);
  s->executarAvancarOuSalvar();
  s->cadastrarTodosPendentesEmLote();
  if (!s->fornecedor()) {
    auto* d = s->abrirCadastroFornecedorAssistido();
    ASSERT_TRUE(d);
    emBotao(d, QStringLiteral("Salvar Fornecedor e Vincular"))->click();
  }
  s->executarAvancarOuSalvar();
  ASSERT_EQ(s->etapa(), 3);
  // Kept apart from the wizard because the classification screen opens the same note further down.
  const QString id = s->preEntrada()->id;
  const auto pagar = [&] {
    return contar(QStringLiteral("SELECT COUNT(*) AS n FROM contas_pagar WHERE documento_numero LIKE '7901%'"));
  };
  // The wizard loaded the note before this write. The refusal that follows shows that confirming
  // goes by the stored state and not by the copy on the screen.
  situacaoFiscal(id, QStringLiteral("CANCELADA"));
  s->confirmarEntradaDefinitiva();
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Erro ao Confirmar Entrada"));
  // No question is offered for a cancelled note. Confirming without the authority's word is meant
  // for an unknown state, not for one that is known to be bad.
  EXPECT_TRUE(emEntradaSemSefaz(false).isEmpty());
  EXPECT_EQ(s->etapa(), 3);
  EXPECT_EQ(pagar(), 0);
  emFecharDialogos();

  // The rows are written directly because they are only the scene for the warehouse choice. Two
  // warehouses are needed so that choosing the second one changes something that can be seen.
  guarda_.semVigiar([] {
    // the store the screen falls back to without a logged one, with two warehouses
    DatabaseHelper::instance().database()->insert(QStringLiteral("filiais"),
                                                  {{"id", "filial-principal"},
                                                   {"empresa_id", kEntradaEmpresaPadrao},
                                                   {"nome", "Loja Principal"},
                                                   {"codigo", "07"},
                                                   {"criado_em", "2026-01-01T00:00:00.000"},
                                                   {"atualizado_em", "2026-01-01T00:00:00.000"}});
    for (const char* a : {"arm-a", "arm-b"})
      DatabaseHelper::instance().database()->insert(
          QStringLiteral("armazens"), {{"id", a},
                                       {"empresa_id", kEntradaEmpresaPadrao},
                                       {"filial_id", "filial-principal"},
                                       {"codigo", QString::fromLatin1(a).toUpper()},
                                       {"nome", QStringLiteral("Depósito ") + QString::fromLatin1(a).right(1)},
                                       {"tipo", "DEPOSITO"},
                                       {"criado_em", "2026-01-01T00:00:00.000"}});
  });
  ClassificacaoNfeScreen c;
  c.resize(1280, 820);
  c.show();
  c.selecionarPreEntrada(id);
  ASSERT_TRUE(c.preEntrada());
  // The links made in the wizard hold here too, so the only thing left to stop this entry is the
  // fiscal state.
  ASSERT_EQ(c.preEntrada()->itensSemVinculo(), 0);
  // the review shows the state before its button
  QPointer<AppOverlayDialog> revisao = c.confirmarProcessamentoEntrada();
  ASSERT_TRUE(revisao);
  auto* situacao = revisao->findChild<QLabel*>(QStringLiteral("textoSituacaoFiscalEntrada"));
  ASSERT_TRUE(situacao);
  EXPECT_TRUE(situacao->text().contains(QStringLiteral("cancelada na SEFAZ"))) << situacao->text().toStdString();
  // the warehouse chosen there is redrawn in its block
  auto* combo = revisao->findChild<QComboBox*>(QStringLiteral("comboArmazemEntrada"));
  auto* destino = revisao->findChild<QLabel*>(QStringLiteral("destinoEstoqueRevisao"));
  ASSERT_TRUE(combo && destino);
  const int b = combo->findData(QStringLiteral("arm-b"));
  ASSERT_GE(b, 0);
  combo->setCurrentIndex(b);
  // setCurrentIndex does not emit `activated`, which Qt sends only for a choice made by the user.
  // The signal is emitted by hand so the screen reacts as it would to a click.
  emit combo->activated(b);
  // The name followed by the code in brackets, as inserted above: "Depósito b" from the last
  // letter of arm-b and ARM-B from its upper case.
  EXPECT_EQ(destino->text(), QStringLiteral("Depósito b (ARM-B)"));
  emFecharDialogos();
  // Called directly, past the review dialog. The refusal therefore comes from the entry itself and
  // does not depend on the review having been read.
  c.efetivarEntrada();
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Erro ao Efetivar Entrada"));
  EXPECT_EQ(pagar(), 0);
  emFecharDialogos();

  situacaoFiscal(id, QStringLiteral("NAO_CONFIRMADA"));
  c.efetivarEntrada();
  // With the state unconfirmed the call stops at the question, and no payable exists until it is
  // answered.
  EXPECT_EQ(pagar(), 0);
  const QString pergunta = emEntradaSemSefaz(true);
  EXPECT_TRUE(pergunta.contains(QStringLiteral("ainda não foi confirmada pela SEFAZ"))) << pergunta.toStdString();
  QWidget* fim = nullptr;
  // The result opens some time after the confirming press, hence the wait. The pointer is assigned
  // inside the condition so the dialog found is the one used below.
  QTRY_VERIFY((fim = emDialogo<QWidget>("dialogoEntradaFinalizada")) != nullptr);
  QStringList textos;
  for (const QLabel* l : fim->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.join(QLatin1Char(' ')).contains(QStringLiteral("SEM a confirmação da SEFAZ")))
      << textos.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(pagar(), 3);
  // Filtered by this note's id: the two earlier refusals left no such row, and the confirmed entry
  // left one.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) AS n FROM auditoria_fiscal WHERE operacao = "
                                  "'ENTRADA_SEM_CONFIRMACAO_SEFAZ' AND entidade_id = ?"),
                   {id}),
            1);
}

// A note naming an order already received by its invoice number: the entry asks before anything
// enters, and "the same delivery" enters the payables but not the goods again.
TEST_F(EntradaScreensTest, TheEntryOfANoteBeyondItsOrderAsksWhetherItIsTheSameDelivery) {
  empresaDasEntradas();
  auto db = DatabaseHelper::instance().database();
  FornecedorModel fornecedor(QStringLiteral("Boa Safra"));
  fornecedor.cnpjCpf = QStringLiteral("12345678000195");
  // The order, its item and a finished receipt are put in place directly, as if they had come from
  // another terminal. The supplier's CNPJ is the issuer's, which lets the note be tied to this
  // supplier's order.
  guarda_.semVigiar([&] {
    db->insert(QStringLiteral("produtos"), {{"id", "p-feijao"},
                                            {"codigo_interno", "A-1"},
                                            {"descricao", "Feijão Carioca 1kg"},
                                            {"unidade", "UN"},
                                            {"preco_venda_centavos", 900},
                                            {"estoque", 0.0},
                                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    FornecedorRepository(db, SyncOutboxPort::padrao()).insert(fornecedor);
    db->insert(QStringLiteral("pedidos_compra"), {{"id", "ped-77"},
                                                  {"numero_pedido", "PC-0077"},
                                                  {"fornecedor_id", fornecedor.id},
                                                  {"status", "ENVIADO"},
                                                  {"data_emissao", "2026-12-01T00:00:00.000Z"},
                                                  {"criado_em", "2026-12-01T00:00:00.000Z"},
                                                  {"atualizado_em", "2026-12-01T00:00:00.000Z"}});
    db->insert(QStringLiteral("pedido_compra_itens"), {{"id", "ped-77-a"},
                                                       {"pedido_id", "ped-77"},
                                                       {"produto_id", "p-feijao"},
                                                       {"codigo_produto", "A-1"},
                                                       {"descricao_produto", "Feijão Carioca 1kg"},
                                                       {"quantidade_pedida", 2.0},
                                                       {"quantidade_recebida", 0.0}});
    // the delivery received on another terminal by its invoice number, without the key
    PedidoCompraRecebimentoModel r;
    r.id = QStringLiteral("rec-77");
    r.pedidoId = QStringLiteral("ped-77");
    // The receipt carries just the invoice number, without the access key. The note can therefore
    // be matched to it only by number, which is why the entry has to ask.
    r.numeroNotaFiscal = QStringLiteral("7701");
    r.dataRecebimento = QDateTime::currentDateTime();
    PedidoCompraRecebimentoItemModel ri;
    ri.id = QStringLiteral("rec-77-a");
    ri.recebimentoId = r.id;
    ri.pedidoItemId = QStringLiteral("ped-77-a");
    ri.produtoId = QStringLiteral("p-feijao");
    ri.quantidadeRecebida = 2;
    // Going through the repository and not through an insert raises the stock and the order's
    // received quantity together. The order must already be in the table, since it is read back
    // and dereferenced here.
    PedidoCompraRecebimentoRepository(db, SyncOutboxPort::padrao())
        .registrarRecebimento({ri}, *PedidoCompraRepository(db, SyncOutboxPort::padrao()).getPedidoPorId("ped-77"), r);
  });
  const auto estoque = [&] {
    return db->rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'p-feijao'"))
        .value(0)
        .value(QStringLiteral("estoque"))
        .toDouble();
  };
  // The starting point of the test: 2 ordered, 2 received, 2 in stock. A later value of 4 would
  // mean the same goods had entered twice.
  ASSERT_DOUBLE_EQ(estoque(), 2);
  Nota n;
  n.numero = QStringLiteral("7701");
  n.total = QStringLiteral("4.00");
  Item feijao{QStringLiteral("A-1"), QStringLiteral("SEM GTIN"), QStringLiteral("Feijão Carioca 1kg"),
              QStringLiteral("UN"),  QStringLiteral("2.0000"),   QStringLiteral("2.00"),
              QStringLiteral("4.00")};
  // xPed is the buyer's order number on the item line, and is what makes the import fill
  // pedidoCompraId below.
  feijao.xPed = QStringLiteral("PC-0077");
  n.itens = {feijao};
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(kEntradaEmpresaPadrao, std::nullopt,
                                                                              std::nullopt, NfeEntradaXml::xml(n));
  EXPECT_EQ(pre.pedidoCompraId, QStringLiteral("ped-77"));
  // Marked as authorised so that the question about the authority does not come up, and the one
  // about the order is the first to appear.
  situacaoFiscal(pre.id, PreEntradaService::kFiscalAutorizada);
  const auto pagar = [&] {
    return contar(QStringLiteral("SELECT COUNT(*) AS n FROM contas_pagar WHERE origem_id = ? AND deletado_em IS NULL"),
                  {pre.id});
  };

  ClassificacaoNfeScreen c;
  c.resize(1366, 768);
  c.show();
  c.selecionarPreEntrada(pre.id);
  ASSERT_TRUE(c.preEntrada());
  c.efetivarEntrada();
  QWidget* pergunta = emDialogo<QWidget>("dialogoAlemDoPedido");
  ASSERT_TRUE(pergunta);
  const QString texto = pergunta->findChild<QLabel*>(QStringLiteral("motivoAlemDoPedido"))->text();
  // The order asked for 2 and got 2, so it awaits 0 while the note brings 2 more. The text gives
  // the user that figure to decide with.
  EXPECT_TRUE(texto.contains(QStringLiteral("o pedido aguardava 0"))) << texto.toStdString();
  // The question stands before the entry: neither stock nor payables have changed while it is
  // open.
  EXPECT_DOUBLE_EQ(estoque(), 2);
  EXPECT_EQ(pagar(), 0);
  QTest::qWait(AppButton::kGuardMs + 30);
  // "The same delivery" separates the note's two effects: the payable is created, the goods are
  // not added again. The two checks after the final dialog look at one effect each.
  pergunta->findChild<AppButton*>(QStringLiteral("alemDoPedidoMesmaEntrega"))->click();
  QTRY_VERIFY(emDialogo<QWidget>("dialogoEntradaFinalizada") != nullptr);
  EXPECT_DOUBLE_EQ(estoque(), 2);
  EXPECT_EQ(pagar(), 1);
  // nothing of the note entered the order: the order keeps its one delivery, no empty receipt
  const auto entregas = PedidoCompraRecebimentoRepository(db, SyncOutboxPort::padrao())
                            .getRecebimentosPorPedido(QStringLiteral("ped-77"));
  // An entry that brought no goods must not leave a receipt with nothing in it, so the order still
  // has the one registered at its screen.
  ASSERT_EQ(entregas.size(), 1);
  EXPECT_EQ(entregas.first().id, QStringLiteral("rec-77"));
  EXPECT_DOUBLE_EQ(
      db->rawQuery(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE id = 'ped-77-a'"))
          .value(0)
          .value(QStringLiteral("quantidade_recebida"))
          .toDouble(),
      2);
}

// The order's receipt typed at its screen by keys as the DANFE prints the note ("Série 1 Nº
// 000.009.001"; on another order its key in fours), then the note's XML: the delivery is in stock
// once, the key stored in its one form; the series' next note on another order is its own delivery.
TEST_F(EntradaScreensTest, AReceiptTypedAsTheDanfePrintsItMeetsItsNoteOnce) {
  empresaDasEntradas();
  auto db = DatabaseHelper::instance().database();
  FornecedorModel fornecedor(QStringLiteral("Boa Safra"));
  fornecedor.cnpjCpf = QStringLiteral("12345678000195");
  // Each order has one line of the same product, so the stock of that product shows how many of
  // the deliveries were counted. The id without prefix also forms the order number: "91" becomes
  // PC-91.
  const auto pedido = [&](const QString& id, double quantidade) {
    db->insert(QStringLiteral("pedidos_compra"), {{"id", id},
                                                  {"numero_pedido", "PC-" + id},
                                                  {"fornecedor_id", fornecedor.id},
                                                  {"status", "ENVIADO"},
                                                  {"data_emissao", "2026-12-01T00:00:00.000Z"},
                                                  {"criado_em", "2026-12-01T00:00:00.000Z"},
                                                  {"atualizado_em", "2026-12-01T00:00:00.000Z"}});
    db->insert(QStringLiteral("pedido_compra_itens"), {{"id", id + "-a"},
                                                       {"pedido_id", id},
                                                       {"produto_id", "p-biscoito"},
                                                       {"codigo_produto", "A-1"},
                                                       {"descricao_produto", "Biscoito Maria 400g"},
                                                       {"quantidade_pedida", quantidade},
                                                       {"preco_custo_unitario_centavos", 250},
                                                       {"quantidade_recebida", 0.0}});
  };
  guarda_.semVigiar([&] {
    db->insert(QStringLiteral("produtos"), {{"id", "p-biscoito"},
                                            {"codigo_interno", "A-1"},
                                            {"descricao", "Biscoito Maria 400g"},
                                            {"unidade", "UN"},
                                            {"preco_venda_centavos", 500},
                                            {"estoque", 40.0},
                                            {"criado_em", "2026-01-01T00:00:00.000Z"},
                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    FornecedorRepository(db, SyncOutboxPort::padrao()).insert(fornecedor);
    pedido(QStringLiteral("91"), 6);
    pedido(QStringLiteral("92"), 6);
    pedido(QStringLiteral("93"), 6);
  });
  // Reads the table each time, so the figure includes what the screen or the service has just
  // written. It starts at 40 and should grow by 6 for each delivery, and just once for each.
  const auto estoque = [&] {
    return db->rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = 'p-biscoito'"))
        .value(0)
        .value(QStringLiteral("estoque"))
        .toDouble();
  };
  OutboxPort& fila = SyncOutboxPort::padrao();
  FornecedorProvider fornecedores(std::make_shared<FornecedorRepository>(db, fila));
  CompraProvider::Dependencias cd;
  cd.pedidos = std::make_shared<PedidoCompraRepository>(db, fila);
  cd.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db, fila);
  cd.configuracao = std::make_shared<CompraConfiguracaoRepository>(db, fila);
  cd.vinculos = std::make_shared<ProdutoFornecedorRepository>(db, fila);
  // One provider and its repositories are shared by the three receipts, as in a running program,
  // and are declared before the screens that borrow them by pointer.
  CompraProvider compras(cd);
  ProdutoProvider produtos(std::make_shared<ProdutoRepository>(fila));
  // Rises when the screen calls onVoltar, which it does on leaving after a receipt. The helper
  // compares it with its earlier value to tell success from a refusal.
  int voltas = 0;
  // the receipt as a person gives it: each field typed, the button pressed by Enter
  const auto receber = [&](const QString& pedidoId, const QString& numero, const QString& chave) -> QString {
    ComprasDependencias deps;
    deps.fornecedores = &fornecedores;
    deps.compras = &compras;
    deps.produtos = &produtos;
    deps.onVoltar = [&voltas] { ++voltas; };
    const std::optional<PedidoCompraModel> detalhe = compras.getPedidoDetalhe(pedidoId);
    // The helper returns an empty string on success and a text that says what went wrong
    // otherwise. The test compares with an empty string, so a failure prints its reason.
    if (!detalhe) return QStringLiteral("sem pedido");
    RecebimentoMercadoriaScreen r(*detalhe, deps);
    r.resize(1366, 768);
    r.show();
    if (!QTest::qWaitForWindowExposed(&r)) return QStringLiteral("sem janela");
    // Number and key are typed in turn; an empty text types nothing and leaves the field as it
    // was. The fields get focus by Tab reason, as they would for a person moving along the form.
    for (const auto& [campo, texto] : {std::pair{r.numeroNota(), numero}, std::pair{r.chaveAcesso(), chave}}) {
      campo->setFocus(Qt::TabFocusReason);
      emDigitar(campo, texto);
      // A field that filters or reformats what is typed would change the meaning of the test, so
      // the text must be there exactly as given before the receipt is confirmed.
      if (campo->text() != texto) return QStringLiteral("digitado: ") + campo->text();
    }
    auto* confirmar = r.findChild<AppButton*>(QStringLiteral("botaoConfirmarEntrada"));
    QTest::qWait(AppButton::kGuardMs + 30);
    confirmar->setFocus(Qt::TabFocusReason);
    const int antes = voltas;
    QTest::keyClick(confirmar, Qt::Key_Return);
    QString erro;
    // Ends on whichever comes first, the screen going back or a popup's title. The title is stored
    // inside the condition, so it survives even if the popup closes before it is read again.
    QTRY_VERIFY_WITH_TIMEOUT(voltas > antes || !(erro = emTituloPopup()).isEmpty(), 10000);
    QTest::qWait(20);
    // On a refusal the popup's other texts are added to the title, to give the failed assertion
    // the full reason.
    if (voltas == antes) {
      QWidget* p = emPopup();
      for (QLabel* l : p ? p->findChildren<QLabel*>() : QList<QLabel*>())
        if (l->objectName() != QLatin1String("popupTitulo") && !l->text().isEmpty()) erro += " | " + l->text();
    } else {
      // A popup seen during the wait may have been a notice on the way to success. Since the
      // screen did go back, its title is dropped and the result is empty.
      erro.clear();
    }
    emFecharDialogos();
    return erro;
  };
  // Imports a note of 6 units at 2.50, 15.00 in all, and enters it without a screen. It returns
  // the note's stored status, or the message if the entry was refused.
  const auto entrarNota = [&](const QString& numero, const QString& pedidoNumero) {
    Nota n;
    n.numero = numero;
    n.total = QStringLiteral("15.00");
    Item biscoito{QStringLiteral("A-1"),  QStringLiteral("SEM GTIN"), QStringLiteral("Biscoito Maria 400g"),
                  QStringLiteral("UN"),   QStringLiteral("6.0000"),   QStringLiteral("2.50"),
                  QStringLiteral("15.00")};
    biscoito.xPed = pedidoNumero;
    n.itens = {biscoito};
    n.duplicatas.clear();
    PreEntradaModel pre;
    guarda_.semVigiar([&] {
      pre = PreEntradaService::instance().importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt,
                                                            NfeEntradaXml::xml(n));
    });
    // The authority's question is out of the way for this note, so a refusal caught below is about
    // the order or about the receipt.
    situacaoFiscal(pre.id, PreEntradaService::kFiscalAutorizada);
    OpcoesEntradaDefinitiva op;
    QString resposta;
    guarda_.semVigiar([&] {
      // Three ways out: the first attempt works and the lambda returns; it is refused for another
      // reason and the message is kept as the result; or it is refused with the order's code and
      // is tried again with an answer. An exception from the second attempt is not caught here and
      // fails the test.
      try {
        PreEntradaService::instance().finalizarEntradaDireta(pre.id, op);
        return;
      } catch (const AppException& e) {
        resposta = e.mensagem();
        if (e.codigo() != PreEntradaService::kCodigoEntradaAlemDoPedido) return;
      }
      // asked, naming the order the screen received: the user says it is that delivery
      EXPECT_TRUE(resposta.contains(QStringLiteral("PC-") + pedidoNumero.mid(3))) << resposta.toStdString();
      // The same options object is used again with the user's answer set. Clearing the message
      // afterwards is what makes the helper report the stored status instead of the question.
      op.alemDoPedido = OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
      PreEntradaService::instance().finalizarEntradaDireta(pre.id, op);
      resposta.clear();
    });
    // what the entry left: concluded, or the refusal
    return resposta.isEmpty() ? db->rawQuery(QStringLiteral("SELECT status FROM pre_entradas WHERE id = ?"), {pre.id})
                                    .value(0)
                                    .value(QStringLiteral("status"))
                                    .toString()
                              : resposta;
  };

  ASSERT_DOUBLE_EQ(estoque(), 40);
  // The invoice number is given with its series, zeros and dots, and no key. It has to be
  // recognised as note 9001 of series 1 when the XML arrives.
  ASSERT_EQ(receber(QStringLiteral("91"), QStringLiteral("Série 1 Nº 000.009.001"), {}), QString());
  EXPECT_DOUBLE_EQ(estoque(), 46);
  EXPECT_EQ(entrarNota(QStringLiteral("9001"), QStringLiteral("PC-91")), QStringLiteral("ENTRADA_CONCLUIDA"));
  // Still 46 and not 52: the note was entered, but its goods were the ones received at the order's
  // screen.
  EXPECT_DOUBLE_EQ(estoque(), 46);
  // the series' next note, on another order, is a delivery of its own
  ASSERT_EQ(receber(QStringLiteral("92"), QStringLiteral("Série 1 Nº 000.009.002"), {}), QString());
  // 46 + 6. The number differs from the earlier one only in its last digit and the supplier is the
  // same, so this checks that the matching is not too loose.
  EXPECT_DOUBLE_EQ(estoque(), 52);
  // the key as the DANFE prints it, in groups of four
  const QString chave = NfeEntradaXml::chavePara(fornecedor.cnpjCpf.value_or(QString()), QStringLiteral("9003"));
  QStringList grupos;
  // Cuts the key in groups of four; 44 digits make 11 groups and, with the spaces between them, 54
  // characters to type.
  for (qsizetype i = 0; i < chave.size(); i += 4) grupos << chave.mid(i, 4);
  ASSERT_EQ(receber(QStringLiteral("93"), {}, grupos.join(QLatin1Char(' '))), QString());
  EXPECT_DOUBLE_EQ(estoque(), 58);
  // The stored key must equal the one without spaces. Kept as typed, it would not match the key
  // read from the XML and the delivery could enter twice.
  EXPECT_EQ(
      db->rawQuery(QStringLiteral("SELECT chave_acesso_nfe FROM pedido_compra_recebimentos WHERE pedido_id = '93'"))
          .value(0)
          .value(QStringLiteral("chave_acesso_nfe"))
          .toString(),
      chave);
  const QString daChave = entrarNota(QStringLiteral("9003"), QStringLiteral("PC-93"));
  // Either outcome is right: the entry concludes, or it is refused with a message that the note
  // was already received. What must hold in both is the stock checked on the next line.
  EXPECT_TRUE(daChave == QLatin1String("ENTRADA_CONCLUIDA") || daChave.contains(QStringLiteral("já")))
      << daChave.toStdString();
  EXPECT_DOUBLE_EQ(estoque(), 58);
}

// A supplier's first note: its codes are unknown, so its items are linked to the products only at
// the classification, by the keys. The order it names was received at the order's screen under the
// note's number; the question that follows is answered with Enter, as a user answers every dialog
// of this path, and Enter keeps the delivery in stock once.
TEST_F(EntradaScreensTest, EnterOnTheQuestionOfANoteLinkedAtTheClassificationEntersTheDeliveryOnce) {
  empresaDasEntradas();
  auto db = DatabaseHelper::instance().database();
  FornecedorModel fornecedor(QStringLiteral("Boa Safra"));
  fornecedor.cnpjCpf = QStringLiteral("12345678000195");
  // Two products with different stock and order quantities, so a mix-up between the lines shows in
  // the figures: 40 and 6 for the first, 35 and 4 for the second.
  const struct {
    const char* id;
    const char* codigo;
    const char* descricao;
    const char* unidade;
    double estoque;
    double pedido;
  } produtos[] = {{"p-biscoito", "1003", "Biscoito Recheado Chocolate 130g", "UN", 40, 6},
                  {"p-feijao", "1006", "Feijão Carioca 1kg", "PAC", 35, 4}};
  guarda_.semVigiar([&] {
    FornecedorRepository(db, SyncOutboxPort::padrao()).insert(fornecedor);
    db->insert(QStringLiteral("pedidos_compra"), {{"id", "ped-88"},
                                                  {"numero_pedido", "PC-0088"},
                                                  {"fornecedor_id", fornecedor.id},
                                                  {"status", "ENVIADO"},
                                                  {"data_emissao", "2026-12-01T00:00:00.000Z"},
                                                  {"criado_em", "2026-12-01T00:00:00.000Z"},
                                                  {"atualizado_em", "2026-12-01T00:00:00.000Z"}});
    for (const auto& p : produtos) {
      db->insert(QStringLiteral("produtos"), {{"id", p.id},
                                              {"codigo_interno", p.codigo},
                                              {"descricao", QString::fromUtf8(p.descricao)},
                                              {"unidade", p.unidade},
                                              {"preco_venda_centavos", 900},
                                              {"estoque", p.estoque},
                                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
      db->insert(QStringLiteral("pedido_compra_itens"), {{"id", QStringLiteral("ped-88-") + p.codigo},
                                                         {"pedido_id", "ped-88"},
                                                         {"produto_id", p.id},
                                                         {"codigo_produto", p.codigo},
                                                         {"descricao_produto", QString::fromUtf8(p.descricao)},
                                                         {"quantidade_pedida", p.pedido},
                                                         {"quantidade_recebida", 0.0}});
    }
    // the delivery received at the order's screen, under the note's number and without its key
    PedidoCompraRecebimentoModel r;
    r.id = QStringLiteral("rec-88");
    r.pedidoId = QStringLiteral("ped-88");
    // The number typed at the order's screen and no key, so the note can be recognised only by
    // this number.
    r.numeroNotaFiscal = QStringLiteral("5201");
    r.dataRecebimento = QDateTime::currentDateTime();
    QList<PedidoCompraRecebimentoItemModel> itens;
    for (const auto& p : produtos) {
      PedidoCompraRecebimentoItemModel ri;
      ri.id = QStringLiteral("rec-88-") + p.codigo;
      ri.recebimentoId = r.id;
      ri.pedidoItemId = QStringLiteral("ped-88-") + p.codigo;
      ri.produtoId = QString::fromUtf8(p.id);
      // Each line is received in full, which leaves the order with nothing to wait for and makes
      // the note go beyond it.
      ri.quantidadeRecebida = p.pedido;
      itens << ri;
    }
    PedidoCompraRecebimentoRepository(db, SyncOutboxPort::padrao())
        .registrarRecebimento(itens, *PedidoCompraRepository(db, SyncOutboxPort::padrao()).getPedidoPorId("ped-88"), r);
  });
  // Joins the values of the column named `v` with spaces, one per row, so a whole result can be
  // compared with a short text. Queries over several rows need an ORDER BY for the comparison to
  // be stable.
  const auto ler = [&](const QString& sql) {
    QStringList out;
    for (const DbRow& l : db->rawQuery(sql)) out << l.value(QStringLiteral("v")).toString();
    return out.join(QLatin1Char(' '));
  };
  const QString estoque = QStringLiteral("SELECT estoque AS v FROM produtos WHERE id LIKE 'p-%' ORDER BY id");
  const QString recebido =
      QStringLiteral("SELECT quantidade_recebida AS v FROM pedido_compra_itens WHERE pedido_id = 'ped-88' ORDER BY id");
  // Adds up the lines of the order's receipts. It is checked apart from the order's own
  // quantities, since a second receipt could be written without changing those, or the other way
  // round.
  const QString recebimentos = QStringLiteral(
      "SELECT SUM(ri.quantidade_recebida) AS v FROM pedido_compra_recebimento_itens ri INNER JOIN "
      "pedido_compra_recebimentos r ON r.id = ri.recebimento_id WHERE r.pedido_id = 'ped-88'");
  // The state after the receipt and before the note: 40 + 6 and 35 + 4, in the order of the ids.
  ASSERT_EQ(ler(estoque), QStringLiteral("46 39"));

  Nota n;
  n.numero = QStringLiteral("5201");
  n.total = QStringLiteral("37.00");
  // Supplier code and description differ from the store's own and there is no barcode, so the
  // import has nothing to link the item by.
  Item biscoito{QStringLiteral("BS-77"), QStringLiteral("SEM GTIN"), QStringLiteral("BISCOITO RECH CHOC 130G CX"),
                QStringLiteral("UN"),    QStringLiteral("6.0000"),   QStringLiteral("2.50"),
                QStringLiteral("15.00")};
  Item feijao{QStringLiteral("FJ-12"), QStringLiteral("SEM GTIN"), QStringLiteral("FEIJAO CARIOCA T1 1KG"),
              QStringLiteral("PAC"),   QStringLiteral("4.0000"),   QStringLiteral("5.50"),
              QStringLiteral("22.00")};
  biscoito.xPed = feijao.xPed = QStringLiteral("PC-0088");
  n.itens = {biscoito, feijao};
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(kEntradaEmpresaPadrao, std::nullopt,
                                                                              std::nullopt, NfeEntradaXml::xml(n));
  ASSERT_EQ(pre.pedidoCompraId, QStringLiteral("ped-88"));
  // Fixes the premise: if the import had linked an item, the link dialogs below would not be
  // testing a supplier's first note.
  for (const PreEntradaItemModel& i : pre.itens) ASSERT_FALSE(i.temProdutoVinculado()) << i.descricaoXml.toStdString();
  situacaoFiscal(pre.id, PreEntradaService::kFiscalAutorizada);

  ClassificacaoNfeScreen c;
  c.resize(1366, 768);
  c.show();
  c.selecionarPreEntrada(pre.id);
  ASSERT_TRUE(c.preEntrada());
  // each item linked by the keys: the name typed, Enter takes the suggestion, Enter saves the link
  for (const auto& [numero, nome] :
       {std::pair{1, QStringLiteral("Biscoito")}, std::pair{2, QStringLiteral("Carioca")}}) {
    // The item is taken again from the screen in each round, because saving a link reloads the
    // note and an item kept from before would be out of date.
    PreEntradaItemModel item;
    for (const PreEntradaItemModel& i : c.preEntrada()->itens)
      if (i.numeroItem == numero) item = i;
    ASSERT_TRUE(c.abrirModalVincularProduto(item));
    auto* dialogo = emDialogo<AppDialog>("dialogoVincularClassificacao");
    ASSERT_TRUE(dialogo);
    auto* busca = dialogo->findChild<AppProductSearchAutocomplete*>(QStringLiteral("buscaProdutoClassificacao"));
    QTest::keyClicks(busca->input(), nome);
    // "Biscoito" and "Carioca" each occur in the description of one product only, so Enter can
    // take the single suggestion.
    QTRY_COMPARE(busca->sugestoes().size(), 1);
    QTest::keyClick(busca->input(), Qt::Key_Return);
    // Accepting a suggestion moves the keys to the factor field. The next Enter goes to whatever
    // has focus, so it must not be sent before that has happened.
    QTRY_VERIFY(QApplication::focusWidget() == dialogo->findChild<QLineEdit*>(QStringLiteral("campoFatorVinculo")));
    QTest::qWait(AppButton::kGuardMs + 30);
    // The factor is left as proposed; this Enter saves the link, and the dialog's closing is what
    // shows it was accepted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(emDialogo<AppDialog>("dialogoVincularClassificacao") == nullptr);
    emFecharDialogos();
  }
  EXPECT_EQ(ler(QStringLiteral("SELECT COUNT(*) AS v FROM pre_entrada_itens WHERE pre_entrada_id = '") + pre.id +
                QStringLiteral("' AND produto_id IS NOT NULL")),
            QStringLiteral("2"));

  c.efetivarEntrada();
  QWidget* pergunta = emDialogo<QWidget>("dialogoAlemDoPedido");
  ASSERT_TRUE(pergunta);
  const QString texto = pergunta->findChild<QLabel*>(QStringLiteral("motivoAlemDoPedido"))->text();
  // The question names what was received of each product, 6 and 4, which it can do only now that
  // the items are linked.
  EXPECT_TRUE(texto.contains(QStringLiteral("6 já recebidos")) && texto.contains(QStringLiteral("4 já recebidos")))
      << texto.toStdString();
  EXPECT_EQ(ler(estoque), QStringLiteral("46 39"));
  QTest::qWait(AppButton::kGuardMs + 30);
  // Sent to the control that has the focus and not to a named button, so the test covers the
  // answer the dialog offers by default.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(emDialogo<QWidget>("dialogoEntradaFinalizada") != nullptr);
  EXPECT_EQ(ler(estoque), QStringLiteral("46 39"));
  // If the default answer had been a new delivery, this would read 12 and 8, the stock 52 and 43
  // and the receipts 20.
  EXPECT_EQ(ler(recebido), QStringLiteral("6 4"));
  EXPECT_EQ(ler(recebimentos), QStringLiteral("10"));
  // The order stays closed as received; the note that came later neither reopens it nor changes
  // its status.
  EXPECT_EQ(ler(QStringLiteral("SELECT status AS v FROM pedidos_compra WHERE id = 'ped-88'")),
            QStringLiteral("RECEBIDO"));
  // The money side did enter: the note owes one payable although its goods were not counted again.
  EXPECT_EQ(ler(QStringLiteral("SELECT COUNT(*) AS v FROM contas_pagar WHERE origem_id = '") + pre.id +
                QStringLiteral("' AND deletado_em IS NULL")),
            QStringLiteral("1"));
}

TEST_F(EntradaScreensTest, ClassificationListsNotesInProcessAndRefusesTheEntryWithPendencies) {
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(
      kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(tresItens()));
  ClassificacaoNfeScreen s;
  s.resize(1280, 820);
  s.show();
  ASSERT_EQ(s.preEntradas().size(), 1);
  EXPECT_FALSE(s.preEntrada());
  s.selecionarPreEntrada(pre.id);
  ASSERT_TRUE(s.preEntrada());
  EXPECT_EQ(s.preEntrada()->itens.size(), 3);
  EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("percentualClassificado"))->text(), QStringLiteral("0% Concluído"));
  s.setFiltroItens(QStringLiteral("SEM_PRODUTO"));
  EXPECT_EQ(s.itensFiltrados().size(), 3);
  // Capitals with accents have to find "Açúcar", so the search sets case aside for accented
  // letters as well.
  s.setBusca(QStringLiteral("AÇÚCAR"));
  EXPECT_EQ(s.itensFiltrados().size(), 1);
  s.setBusca({});
  saveScreenshot(&s, QStringLiteral("classificacao_itens"));
  s.findChild<AppButton*>(QStringLiteral("botaoFinalizarEntrada"))->click();
  EXPECT_EQ(emTituloPopup(), QStringLiteral("Pendências Não Resolvidas"));
  emFecharDialogos();
  // With items pending there is no review dialog at all; null tells the caller that the popup was
  // shown instead.
  EXPECT_EQ(s.confirmarProcessamentoEntrada(), nullptr);
  EXPECT_NE(PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(pre.id)->status,
            StatusPreEntrada::entradaConcluida);
  // back from a note opened from the list returns to the list
  s.tratarVoltar();
  EXPECT_FALSE(s.preEntrada());
  EXPECT_EQ(s.preEntradas().size(), 1);

  // the note's situation and the reason it is not authentic are shown outside the wizard too
  Nota outroCnpj = tresItens();
  outroCnpj.numero = QStringLiteral("7601");
  // The signatory's CNPJ is not the issuer's, so the import itself gives the note its state, with
  // no consultation and no wizard involved.
  const PreEntradaModel forjada = PreEntradaService::instance().importarXmlManual(
      kEntradaEmpresaPadrao, std::nullopt, std::nullopt, notaAssinadaPor(outroCnpj, QStringLiteral("11222333000181")));
  ASSERT_EQ(forjada.statusFiscalNfe, PreEntradaService::kFiscalNaoAutenticada);
  s.selecionarPreEntrada(forjada.id);
  QLabel* situacao = nullptr;
  QTRY_VERIFY((situacao = s.findChild<QLabel*>(QStringLiteral("situacaoFiscalNota"))) != nullptr);
  EXPECT_FALSE(situacao->property("autorizada").toBool());
  // The state alone would not tell the user what to do, so the reason is expected in the same
  // label.
  EXPECT_TRUE(situacao->text().contains(QStringLiteral("XML não autenticado")) &&
              situacao->text().contains(QStringLiteral("não é do emitente")))
      << situacao->text().toStdString();
  s.tratarVoltar();

  // one item ready out of eight reads 13 %
  PreEntradaModel oito;
  // Only the first of the eight items is ready: 1 / 8 is 12.5 %, which rounds up to 13. The empty
  // note checked afterwards gives 0 and must not divide by its zero items.
  for (int i = 0; i < 8; ++i) {
    PreEntradaItemModel it;
    it.statusItem = i == 0 ? StatusPreEntradaItem::ok : StatusPreEntradaItem::naoVinculado;
    oito.itens << it;
  }
  EXPECT_EQ(ClassificacaoNfeScreen::percentualArredondado(oito), 13);
  EXPECT_EQ(ClassificacaoNfeScreen::percentualArredondado(PreEntradaModel{}), 0);
}

TEST_F(EntradaScreensTest, ConferenceReadsTheMultiplierOnlyWhenTheSettingIsOn) {
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(
      kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(tresItens()));
  CompraConfiguracaoRepository config(SyncOutboxPort::padrao());
  // The order of the two values counts: the first pass stores a count of 3, the second must leave
  // it alone, and the block after the loop resumes from it.
  for (const bool ligado : {true, false}) {
    CompraConfiguracaoModel c = config.getConfiguracao();
    c.biparMultiplicadorHabilitado = ligado;
    {
      const auto preparo = preparoDoTeste();
      ASSERT_TRUE(config.salvarConfiguracao(c));
    }
    ConferenciaMercadoriaScreen s(pre.id);
    s.resize(1280, 820);
    s.show();
    ASSERT_EQ(s.itens().size(), 3);
    // Taken at the start of each pass, because the second screen opens with the count the first
    // one saved and not with zero.
    const double antes = s.itens()[0].quantidadeConferida;
    s.aoBipar(QStringLiteral("3*7891234567895"));
    if (ligado) {
      EXPECT_DOUBLE_EQ(s.itens()[0].quantidadeConferida, antes + 3);
      EXPECT_EQ(emPopup(), nullptr);
      saveScreenshot(&s, QStringLiteral("conferencia_mercadoria"));
    } else {
      // With the setting off the whole text, "3*" included, is taken as the code. No product has
      // it, so the count stays and the popup says so.
      EXPECT_DOUBLE_EQ(s.itens()[0].quantidadeConferida, antes);
      EXPECT_EQ(emTituloPopup(), QStringLiteral("Código Não Encontrado"));
      emFecharDialogos();
    }
  }
  // the counts were saved as they changed, the last change last
  {
    ConferenciaMercadoriaScreen s(pre.id);
    s.show();
    EXPECT_DOUBLE_EQ(s.itens()[0].quantidadeConferida, 3);  // resumes from the stored count
    // 3 + 1 + 1 - 1 gives 4. Several changes in a row test that the saves keep their order: an
    // older one written last would leave another number in the table.
    s.incrementar(0);
    s.incrementar(0);
    s.decrementar(0);
    const auto lido = PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(pre.id);
    EXPECT_DOUBLE_EQ(lido->itens[0].quantidadeFisica, s.itens()[0].quantidadeConferida);
    EXPECT_DOUBLE_EQ(lido->itens[0].quantidadeFisica, 4);
    EXPECT_EQ(lido->status, StatusPreEntrada::emConferencia);
  }

  struct Caso {
    QString texto;
    bool multiplicador;
    double quantidade;
    QString codigo;
  };
  // The multiplier accepts a decimal comma, an x or an asterisk, and spaces around it. A zero
  // multiplier is not taken as one: the text stays whole and counts as a single unit. With the
  // setting off the text is not split, and blanks at the ends are removed.
  const Caso casos[] = {{QStringLiteral("2,5x789"), true, 2.5, QStringLiteral("789")},
                        {QStringLiteral("0*789"), true, 1, QStringLiteral("0*789")},
                        {QStringLiteral("12 * ABC"), true, 12, QStringLiteral("ABC")},
                        {QStringLiteral("3*789"), false, 1, QStringLiteral("3*789")},
                        {QStringLiteral("  789  "), true, 1, QStringLiteral("789")}};
  for (const Caso& c : casos) {
    const auto [q, codigo] = ConferenciaMercadoriaScreen::lerBipagem(c.texto, c.multiplicador);
    EXPECT_DOUBLE_EQ(q, c.quantidade) << c.texto.toStdString();
    EXPECT_EQ(codigo, c.codigo) << c.texto.toStdString();
  }
}

TEST_F(EntradaScreensTest, BlindCountHidesTheInvoicedQuantitiesUntilRevealed) {
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(
      kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(tresItens()));
  CompraConfiguracaoRepository config(SyncOutboxPort::padrao());
  CompraConfiguracaoModel c = config.getConfiguracao();
  // The mode comes from the purchase settings and is saved before the screen is built, since the
  // screen opens already blind.
  c.modoConferenciaPadrao = QStringLiteral("CEGA");
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(config.salvarConfiguracao(c));
  }
  ConferenciaMercadoriaScreen s(pre.id);
  s.resize(1280, 820);
  s.show();
  EXPECT_TRUE(s.cego());
  EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("colunaConferencia1"))->text(), QStringLiteral("SIGILO"));
  // The label is there but empty. The layout stays the same in both modes and the count is not
  // given away to the person counting.
  EXPECT_TRUE(s.findChild<QLabel*>(QStringLiteral("faturado0"))->text().isEmpty());
  // A count is made first, so the divergences button is absent because of the blind mode and not
  // because there is nothing to compare.
  s.incrementar(0);
  EXPECT_FALSE(s.findChild<AppButton*>(QStringLiteral("botaoDivergencias")));  // hidden while blind
  saveScreenshot(&s, QStringLiteral("conferencia_cega"));
  s.revelar();
  EXPECT_FALSE(s.cego());
  EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("colunaConferencia1"))->text(), QStringLiteral("FATURADO"));
  // The 2.0000 of the XML shown as a whole number with its unit, in the same column that was
  // hidden before.
  EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("faturado0"))->text(), QStringLiteral("2 un"));
  EXPECT_TRUE(s.findChild<AppButton*>(QStringLiteral("botaoDivergencias")));
}

TEST_F(EntradaScreensTest, ConcludingRoutesToDivergencesOrClassificationAndApprovalKeepsTheJustification) {
  PreEntradaService& svc = PreEntradaService::instance();
  // Two notes of equal content take the two roads: one counted as invoiced, the other one unit
  // short.
  Nota exata = tresItens();
  const PreEntradaModel a =
      svc.importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(exata));
  Nota curta = tresItens();
  curta.numero = QStringLiteral("7010");
  const PreEntradaModel b =
      svc.importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(curta));
  PreEntradaRepository repo(SyncOutboxPort::padrao());

  {
    ConferenciaMercadoriaScreen s(a.id);
    s.show();
    // Sets the counted quantities to the invoiced ones, the quickest way to a conference without
    // divergence.
    s.copiarQuantidadesNfe();
    auto* d = s.concluirConferencia();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->property("comDivergencia").toBool());
    EXPECT_EQ(emBotao(d, QStringLiteral("Classificar NF-e Agora")) != nullptr, true);
    EXPECT_EQ(repo.obterPorIdComItens(a.id)->status, StatusPreEntrada::aguardandoClassificacao);
    emFecharDialogos();
  }
  QString divergenciaId;
  {
    ConferenciaMercadoriaScreen s(b.id);
    s.show();
    s.copiarQuantidadesNfe();
    // One unit less on the first item: 1 counted against the 2 invoiced. That single difference
    // accounts for the one row expected in the divergences.
    s.decrementar(0);  // one short
    auto* d = s.concluirConferencia();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->property("comDivergencia").toBool());
    EXPECT_EQ(repo.obterPorIdComItens(b.id)->status, StatusPreEntrada::conferenciaComDivergencia);
    // the next step opens the divergences screen on this note
    emBotao(d, QStringLiteral("Resolver Divergências"))->click();
    QTest::qWait(10);
    // The screen opens inside the same window, so it is looked for under window(). It has to be on
    // this note, as the other one has no divergence to show.
    auto* tela = s.window()->findChild<DivergenciasScreen*>();
    ASSERT_TRUE(tela);
    EXPECT_EQ(tela->preEntrada()->id, b.id);
    ASSERT_EQ(tela->divergencias().size(), 1);
    divergenciaId = tela->divergencias().first().value(QStringLiteral("id")).toString();
    saveScreenshot(tela, QStringLiteral("divergencias"));

    auto* ap = tela->aprovarDivergenciaComJustificativa(divergenciaId, QStringLiteral("FALTA"));
    ASSERT_TRUE(ap);
    auto* campo = ap->findChild<QPlainTextEdit*>(QStringLiteral("campoJustificativa"));
    // Spaces only, so the justification has to be trimmed before it is judged to be present.
    campo->setPlainText(QStringLiteral("   "));
    emBotao(ap, QStringLiteral("Aprovar"))->click();
    EXPECT_TRUE(ap->isVisible());  // a blank justification keeps it open and approves nothing
    EXPECT_EQ(tela->pendentes(), 1);
    // The refused press started the button's guard; the second one has to come after it or it
    // would be swallowed.
    QTest::qWait(AppButton::kGuardMs + 50);
    campo->setPlainText(QStringLiteral("Transportadora confirmou a falta de uma unidade."));
    emBotao(ap, QStringLiteral("Aprovar"))->click();
    EXPECT_EQ(tela->pendentes(), 0);
    EXPECT_TRUE(tela->findChild<AppButton*>(QStringLiteral("botaoVazio")));
  }
  const auto rows = repo.obterDivergencias(b.id);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value(QStringLiteral("status")).toString(), QStringLiteral("APROVADA"));
  // No name was given in the dialog, so the approval is recorded under this default.
  EXPECT_EQ(rows.first().value(QStringLiteral("responsavel_aprovacao")).toString(), QStringLiteral("Supervisor"));
  EXPECT_FALSE(rows.first().value(QStringLiteral("aprovado_em")).toString().isEmpty());
  // Looks through the columns of the audit rows for the sentence, so the test requires the
  // justification to be kept in the audit without tying itself to the column that holds it.
  bool achou = false;
  for (const QVariantMap& r :
       DatabaseHelper::instance().database()->rawQuery(QStringLiteral("SELECT * FROM audit_logs")))
    for (const QVariant& v : r)
      if (v.toString().contains(QStringLiteral("Transportadora confirmou a falta de uma unidade."))) achou = true;
  EXPECT_TRUE(achou);
}

TEST_F(EntradaScreensTest, ArrivalSendsTheNoteToTheConferenceAndOffersIt) {
  const PreEntradaModel pre = PreEntradaService::instance().importarXmlManual(
      kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(tresItens()));
  AguardandoMercadoriaScreen s;
  s.resize(1280, 820);
  s.show();
  ASSERT_EQ(s.lista().size(), 1);
  saveScreenshot(&s, QStringLiteral("aguardando_mercadoria"));
  // Each argument tries one rule: "x" is not a number, so the volumes fall back to the note's 3
  // item lines; a blank name becomes "Almoxarifado"; the load's condition is appended in brackets
  // to the note, whose outer spaces are removed.
  auto* oferta =
      s.registrarChegada(s.lista().first(), QStringLiteral("x"), QStringLiteral("  "),
                         AguardandoMercadoriaScreen::condicoesCarga().at(1), QStringLiteral(" Placa ABC1D23 "));
  ASSERT_TRUE(oferta);
  const auto lido = PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(pre.id);
  EXPECT_EQ(lido->status, StatusPreEntrada::emConferencia);
  EXPECT_EQ(lido->volumesRecebidos, 3);  // not a number: the item lines
  EXPECT_EQ(lido->responsavelChegada, QStringLiteral("Almoxarifado"));
  EXPECT_EQ(lido->observacoesChegada,
            QStringLiteral("Placa ABC1D23 [Condição: Caixas amassadas / rasgadas com ressalva no canhoto]"));
  // The note is no longer awaiting goods, so it leaves this list as soon as the arrival is
  // registered.
  EXPECT_TRUE(s.lista().isEmpty());
  emBotao(oferta, QStringLiteral("Iniciar Agora"))->click();
  QTest::qWait(10);
  auto* conf = s.findChild<ConferenciaMercadoriaScreen*>();
  ASSERT_TRUE(conf);
  EXPECT_EQ(conf->preEntrada()->id, pre.id);
}

// The card or row marked "ENTER" is the one Enter opens: the screen holds the keys from the opening,
// the arrows move the mark, Enter opens the marked one's action; Enter in the search field still
// searches, and hands the keys back to the list.
TEST_F(EntradaScreensTest, EnterOpensWhatTheMarkedCardOrRowSays) {
  for (const char* numero : {"9101", "9102"}) {
    Nota n = tresItens();
    n.numero = QLatin1String(numero);
    PreEntradaService::instance().importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt,
                                                    NfeEntradaXml::xml(n));
  }
  // Collects the names of the visible buttons whose label ends with the given mark. Comparing the
  // whole list with a single name checks that the mark is on the expected row and on no other.
  const auto marcado = [](QWidget* raiz, const QString& rotulo) {
    QStringList out;
    for (AppButton* b : raiz->findChildren<AppButton*>())
      if (b->isVisible() && b->label().endsWith(rotulo)) out << b->objectName();
    return out;
  };
  {
    AguardandoMercadoriaScreen s;
    s.resize(1280, 820);
    s.show();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    ASSERT_EQ(s.lista().size(), 2);
    const QString segunda = s.lista().at(1).numeroNfe;
    // The screen itself holds the keys, not a button in it. That way Enter goes to the marked card
    // whichever control was last built or clicked.
    QTRY_VERIFY(QApplication::focusWidget() == &s);
    QTRY_COMPARE(marcado(&s, QStringLiteral("(ENTER)")),
                 QStringList{QStringLiteral("registrar_") + s.lista().at(0).numeroNfe});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Moving the mark redraws the cards; the focus must come back to the screen, or the Enter that
    // follows would go elsewhere.
    QTRY_VERIFY(QApplication::focusWidget() == &s);
    QTRY_COMPARE(marcado(&s, QStringLiteral("(ENTER)")), QStringList{QStringLiteral("registrar_") + segunda});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto* d = emDialogo<QWidget>("dialogoRegistrarChegada");
    ASSERT_TRUE(d);
    // The dialog's title has the number of the second note, so Enter acted on the card the arrow
    // moved to and not on the first one.
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Registrar Chegada Física — NF-e ") + segunda);
    emFecharDialogos();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    // Enter in the search searches, and opens nothing
    auto* busca = s.findChild<AppSearchField*>();
    ASSERT_TRUE(busca);
    busca->input()->setFocus();
    // The number matches one of the two notes, so the list shrinks to it. No arrival dialog may
    // open, although the remaining card is marked for Enter.
    QTest::keyClicks(busca->input(), segunda);
    QTest::keyClick(busca->input(), Qt::Key_Return);
    QTRY_COMPARE(s.lista().size(), 1);
    EXPECT_EQ(s.lista().first().numeroNfe, segunda);
    EXPECT_FALSE(emDialogo<QWidget>("dialogoRegistrarChegada"));
    QTRY_VERIFY(QApplication::focusWidget() == &s);
  }
  {
    PainelEntradasScreen painel;
    painel.resize(1280, 820);
    painel.show();
    painel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&painel));
    ASSERT_EQ(painel.lista().size(), 2);
    QTRY_VERIFY(QApplication::focusWidget() == &painel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_VERIFY(QApplication::focusWidget() == &painel);
    QTRY_COMPARE(marcado(&painel, QStringLiteral("(ENTER)")),
                 QStringList{QStringLiteral("acao_") + painel.lista().at(1).numeroNfe});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // the marked note's step opens over the panel
    AguardandoMercadoriaScreen* etapa = nullptr;
    // Both notes were just imported and still await their goods, so the next step for the marked
    // one is the arrival screen.
    QTRY_VERIFY((etapa = painel.window()->findChild<AguardandoMercadoriaScreen*>()) != nullptr && etapa->isVisible());
  }
}

TEST_F(EntradaScreensTest, PanelCountersEqualTheRepositoryAndEveryEntryOpensItsScreen) {
  PreEntradaService& svc = PreEntradaService::instance();
  for (const char* numero : {"9001", "9002", "9003"}) {
    Nota n = tresItens();
    n.numero = QLatin1String(numero);
    svc.importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(n));
  }
  PreEntradaRepository repo(SyncOutboxPort::padrao());
  const auto lista = repo.listarPorEmpresa(kEntradaEmpresaPadrao);
  {
    const auto preparo = preparoDoTeste();
    // One of the three moves to the conference, so the counters differ from each other: 2 awaiting
    // and 1 being counted. A counter wired to the wrong state would show.
    repo.iniciarConferencia(lista.first().id);
  }
  PainelEntradasScreen painel;
  painel.resize(1280, 820);
  painel.show();
  const auto esperado = repo.obterContadoresKpi(kEntradaEmpresaPadrao);
  // The panel is compared with the repository, and the labels below with the same map, so a figure
  // cannot be right in memory and wrong on the screen.
  EXPECT_EQ(painel.contadores(), esperado);
  for (const QString& chave : {QStringLiteral("AGUARDANDO_MERCADORIA"), QStringLiteral("EM_CONFERENCIA"),
                               QStringLiteral("ENTRADA_CONCLUIDA")}) {
    auto* l = painel.findChild<QLabel*>(QStringLiteral("valor_") + chave);
    ASSERT_TRUE(l) << chave.toStdString();
    EXPECT_EQ(l->text(), QString::number(esperado.value(chave))) << chave.toStdString();
  }
  EXPECT_EQ(esperado.value(QStringLiteral("AGUARDANDO_MERCADORIA")), 2);
  EXPECT_EQ(painel.lista().size(), 3);
  saveScreenshot(&painel, QStringLiteral("painel_entradas"));
  painel.setFiltro(QStringLiteral("EM_CONFERENCIA"));
  EXPECT_EQ(painel.lista().size(), 1);

  const char* ids[] = {
      "entrada_painel",      "compras_entrada",       "entrada_importar",     "entrada_aguardando_mercadoria",
      "entrada_conferencia", "entrada_classificacao", "entrada_divergencias", "entrada_historico"};
  for (const char* id : ids) {
    // The menu finds its screens by these ids. An id that is not registered gives an empty
    // factory, which stops the test with the id in the message.
    const auto fabrica = ModuleRegistry::factoryOf(QLatin1String(id));
    ASSERT_TRUE(fabrica) << id;
    // The screen is created without a parent, so nothing else would delete it; the unique_ptr does
    // it at the end of each round.
    std::unique_ptr<QWidget> w(fabrica(nullptr, {}));
    ASSERT_TRUE(w) << id;
    // An entry that is registered but has no screen opens the "unavailable" page, which would pass
    // the two checks above.
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(w.get()), nullptr) << id;
  }
  // Two ids lead to entry screens by different roads; checking the class of the widget makes sure
  // that the purchases menu opens the panel and the import entry opens the wizard.
  std::unique_ptr<QWidget> c(ModuleRegistry::factoryOf(QStringLiteral("compras_entrada"))(nullptr, {}));
  EXPECT_TRUE(qobject_cast<PainelEntradasScreen*>(c.get()));
  std::unique_ptr<QWidget> i(ModuleRegistry::factoryOf(QStringLiteral("entrada_importar"))(nullptr, {}));
  EXPECT_TRUE(qobject_cast<ImportarNfeScreen*>(i.get()));
}

// A note the checks found forged is discarded from the panel: only its row offers "Descartar",
// the dialog asks a reason and keeps what was typed when it is refused, and the panel says so
// only once the note is stored cancelled with its key free; the genuine file then imports.
TEST_F(EntradaScreensTest, APanelRowOfAForgedNoteDiscardsItWithAReasonAndFreesItsKey) {
  empresaDasEntradas();
  PreEntradaService& svc = PreEntradaService::instance();
  Nota falsa = tresItens();
  falsa.numero = QStringLiteral("9501");
  Nota outra = tresItens();
  outra.numero = QStringLiteral("9502");
  const PreEntradaModel f =
      svc.importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(falsa));
  svc.importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(outra));
  // Set before the panel is built, because its rows decide on opening whether to offer the
  // discard.
  situacaoFiscal(f.id, PreEntradaService::kFiscalNaoAutenticada);
  PainelEntradasScreen painel;
  painel.resize(1366, 768);
  painel.show();
  QTest::qWait(5);
  EXPECT_FALSE(painel.findChild<AppButton*>(QStringLiteral("descartar_9502")));
  auto* descartar = painel.findChild<AppButton*>(QStringLiteral("descartar_9501"));
  ASSERT_TRUE(descartar);
  saveScreenshot(&painel, QStringLiteral("painel_entradas_nota_falsa"));
  QTest::qWait(AppButton::kGuardMs + 30);
  descartar->click();
  QWidget* d = emDialogo<QWidget>("dialogoDescarte");
  ASSERT_TRUE(d);
  auto* motivo = d->findChild<AppTextField*>(QStringLiteral("motivoDescarte"));
  auto* confirmar = d->findChild<AppButton*>(QStringLiteral("confirmarDescarte"));
  ASSERT_TRUE(motivo && confirmar);
  // A single short word is not enough as a reason. The dialog stays open, keeps the word in its
  // field, and the note is still found by its key with its status unchanged.
  QTest::keyClicks(motivo->input(), QStringLiteral("falsa"));
  QTest::qWait(AppButton::kGuardMs + 30);
  confirmar->click();
  QTest::qWait(5);
  PreEntradaRepository repo(SyncOutboxPort::padrao());
  EXPECT_TRUE(emDialogo<QWidget>("dialogoDescarte"));
  EXPECT_EQ(motivo->text(), QStringLiteral("falsa"));
  ASSERT_TRUE(repo.obterPorChave(f.chaveNfe));
  EXPECT_EQ(repo.obterPorChave(f.chaveNfe)->status, StatusPreEntrada::aguardandoMercadoria);

  // Typed after the word that was kept, so the complete reason reads "falsa: XML assinado por
  // outro CNPJ", the text expected in the note's remarks.
  QTest::keyClicks(motivo->input(), QStringLiteral(": XML assinado por outro CNPJ"));
  QTest::qWait(AppButton::kGuardMs + 30);
  confirmar->click();
  QTRY_VERIFY(!emDialogo<QWidget>("dialogoDescarte"));
  // Found by id but not by key: the discarded note is kept as a cancelled record, and no longer
  // occupies the key it came with.
  EXPECT_FALSE(repo.obterPorChave(f.chaveNfe));
  const auto guardada = repo.obterPorIdComItens(f.id);
  ASSERT_TRUE(guardada);
  EXPECT_EQ(guardada->status, StatusPreEntrada::cancelada);
  EXPECT_TRUE(guardada->observacoes.value_or(QString()).contains(QStringLiteral("falsa: XML assinado por outro CNPJ")));
  EXPECT_TRUE(emToast(&painel).contains(QStringLiteral("descartada"))) << emToast(&painel).toStdString();
  EXPECT_FALSE(painel.findChild<AppButton*>(QStringLiteral("descartar_9501")));
  saveScreenshot(&painel, QStringLiteral("painel_entradas_descarte"));
  // the key is free for the genuine file
  Nota genuina = falsa;
  // Another total under the same issuer and number gives different content with the same key, the
  // very case of a genuine file arriving after a forged one.
  genuina.total = QStringLiteral("9.00");
  const PreEntradaModel g =
      svc.importarXmlManual(kEntradaEmpresaPadrao, std::nullopt, std::nullopt, NfeEntradaXml::xml(genuina));
  // A new record, not the discarded one brought back, while the key is the same for both.
  EXPECT_NE(g.id, f.id);
  EXPECT_EQ(g.chaveNfe, f.chaveNfe);
}

TEST_F(EntradaScreensTest, TheFiscalDeskImportButtonAndTheEntryPointOpenTheWizard) {
  QWidget janela;
  janela.resize(1280, 820);
  // Allocated with `janela` as parent, so the window deletes it. The wizard opened by the button
  // becomes a page within this window, which is why it is searched for there.
  auto* desk = new DocumentosFiscaisScreen({}, &janela);
  // Created before the window is shown, so that the signal is caught even if the loading ends at
  // once. The wait below is then needed only when the signal has not come yet.
  QSignalSpy carga(desk, &DocumentosFiscaisScreen::carregado);
  desk->resize(1280, 820);
  janela.show();
  if (carga.isEmpty()) carga.wait(5000);
  auto* botao = desk->findChild<AppButton*>(QStringLiteral("botaoImportarNfe"));
  ASSERT_TRUE(botao);
  botao->click();
  QTest::qWait(10);
  auto* wizard = janela.findChild<ImportarNfeScreen*>();
  ASSERT_TRUE(wizard);
  EXPECT_EQ(wizard->etapa(), 0);
  // The notice the button would give if it led nowhere. Having no notice at all is fine as well.
  EXPECT_TRUE(emToast(desk).isEmpty() || !emToast(desk).contains(QStringLiteral("ainda não está disponível")));
  // leaving the page from step 0 closes it
  wizard->cancelarConferencia();
  QTest::qWait(10);
  EXPECT_FALSE(janela.findChild<ImportarNfeScreen*>());

  // the entry point loads a file at once
  const QString caminho = gravarXml(QStringLiteral("dfe.xml"), NfeEntradaXml::xml(tresItens()).toUtf8());
  // Given a path, the page opens with the file already read and stands on step 1, without passing
  // through the picker.
  auto* aberto = ImportarNfeScreen::abrirComoPagina(&janela, caminho);
  ASSERT_TRUE(aberto);
  EXPECT_EQ(aberto->etapa(), 1);
  EXPECT_EQ(aberto->nomeArquivo(), QStringLiteral("dfe.xml"));
  // and the classification screen of a pre-entry opens as a page too
  abrirClassificacaoNfe(&janela, aberto->preEntrada()->id);
  QTest::qWait(10);
  auto* cls = janela.findChild<ClassificacaoNfeScreen*>();
  ASSERT_TRUE(cls);
  ASSERT_TRUE(cls->preEntrada());
  EXPECT_EQ(cls->preEntrada()->id, aberto->preEntrada()->id);
  saveScreenshot(&janela, QStringLiteral("classificacao_nfe"));
}

}  // namespace

// One Enter is one step: the press that leaves the note's summary opens the items, not item 1's
// packaging conversion as well; the next Enter acts on the item.
TEST_F(EntradaScreensTest, OneEnterLeavesTheSummaryWithoutActingOnTheFirstItem) {
  auto s = assistente();
  s->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
  const QString xml = NfeEntradaXml::xml(tresItens());
  s->processarXmlString(xml, QStringLiteral("n.xml"), xml.size());
  ASSERT_EQ(s->etapa(), 1);
  // Looks for any visible dialog and not for one by name, since the unwanted one could be the
  // conversion, the link or another.
  const auto dialogoAberto = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w) && w->isVisible()) return true;
    return false;
  };
  // Makes sure the import itself left nothing open; otherwise the check after Enter would blame
  // the wrong key press.
  ASSERT_FALSE(dialogoAberto());
  QTest::keyClick(s.get(), Qt::Key_Return);
  ASSERT_EQ(s->etapa(), 2);
  // An action set off by the same press could be queued and open its dialog a little later, so a
  // few rounds of events are run before concluding that none came.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(dialogoAberto()) << "the same Enter acted on the first item";
  QTest::qWait(300);  // past the shortcut frame's debounce
  // The list exists only since step 2 was built, so it is looked up here and the key is sent to it
  // directly.
  QTest::keyClick(s->findChild<QWidget*>(QStringLiteral("listaItensNfe")), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor(dialogoAberto)) << "the next Enter acts on the selected item";
  emFecharDialogos();
}
