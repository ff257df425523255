// The company fiscal settings screen, the numbering screen and the counter's fiscal
// diagnostic, on a real local database.
#include <gtest/gtest.h>
#include "support/banco_modelo.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "doubles/test_pfx.h"
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/fiscal/numeracao_fiscal_screen.h"
#include "screens/pdv/dialogs/diagnostico_fiscal_modal.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

template <typename F>
bool esperarFiscal(F cond, int ms = 15000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

void fecharDialogosFiscais() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}

class FiscalConfigTelas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
    db->execute(
        "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
        "('emp-1', '', 'Mercado Fiscal', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
  }
  void TearDown() override {
    fecharDialogosFiscais();
    DatabaseHelper::instance().close();
  }

  qint64 valor(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }

  EmpresaCadastroFiscalScreen* abrirTela() {
    EmpresaCadastroFiscalDependencias d;
    d.listarInstalados = [] { return QList<CertificadoInstaladoWindows>{}; };
    auto* tela = new EmpresaCadastroFiscalScreen(d);
    tela->resize(1400, 900);
    tela->show();
    EXPECT_TRUE(esperarFiscal([tela] { return !tela->carregando(); }));
    return tela;
  }

  void salvarPeloRodape(EmpresaCadastroFiscalScreen* tela) {
    QTest::qWait(450);  // the footer ignores a save within 400 ms of the last
    QSignalSpy salvo(tela, &EmpresaCadastroFiscalScreen::salvo);
    ASSERT_TRUE(tela->rodape()->requestSave());
    ASSERT_TRUE(esperarFiscal([&] { return salvo.count() > 0; }));
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
};

}  // namespace

TEST_F(FiscalConfigTelas, AWrongPasswordStoresNothingAndTheRightOneStoresTheCertificate) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  ASSERT_NE(tela->campo(QStringLiteral("serieNfe")), nullptr);
  EXPECT_EQ(tela->campo(QStringLiteral("serieNfe"))->text(), QStringLiteral("1"));
  tela->valores().origemCertificado = QStringLiteral("ARQUIVO");
  tela->reconstruir();
  TestPfx pfx;
  tela->escolherArquivo(QStringLiteral("loja.pfx"), pfx.gerar());
  fecharDialogosFiscais();
  AppTextField* senha = tela->campo(QStringLiteral("senha"));
  ASSERT_NE(senha, nullptr);
  QTest::keyClicks(senha->input(), QStringLiteral("errada"));
  salvarPeloRodape(tela.get());
  EXPECT_TRUE(tela->ultimoAviso().startsWith(QStringLiteral("Falha na Validação do Certificado")))
      << tela->ultimoAviso().toStdString();
  EXPECT_EQ(valor("SELECT COUNT(*) FROM empresa_certificado_digital"), 0);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = 'CONFIGURACAO_FISCAL'"), 0);
  fecharDialogosFiscais();

  senha = tela->campo(QStringLiteral("senha"));
  senha->input()->selectAll();
  QTest::keyClicks(senha->input(), pfx.senha);
  salvarPeloRodape(tela.get());
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Configurações Salvas com Sucesso!"));
  EXPECT_EQ(valor("SELECT COUNT(*) FROM empresa_certificado_digital WHERE nome_arquivo = 'loja.pfx'"), 1);
  // the password and the file are spent once stored
  EXPECT_TRUE(tela->valores().senha.isEmpty());
  EXPECT_FALSE(tela->valores().arquivo.has_value());
}

TEST_F(FiscalConfigTelas, AnInvalidSeriesTypedOnScreenIsRefused) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  AppTextField* serie = tela->campo(QStringLiteral("serieNfe"));
  ASSERT_NE(serie, nullptr);
  serie->input()->selectAll();
  QTest::keyClicks(serie->input(), QStringLiteral("890"));
  salvarPeloRodape(tela.get());
  EXPECT_TRUE(tela->ultimoAviso().startsWith(QStringLiteral("Série da NF-e Inválida")));
  EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = 'CONFIGURACAO_FISCAL'"), 0);
}

TEST_F(FiscalConfigTelas, TheNumberingScreenListsTheCompanySeries) {
  db->execute(
      "INSERT INTO fiscal_sequencia (id, empresa_id, ambiente, modelo, serie, ultimo_numero, bloqueado, "
      "tipo_alocacao, criado_em, atualizado_em) VALUES ('s-1', 'emp-1', 'HOMOLOGACAO', '65', '2', 41, 1, "
      "'EXCLUSIVA_TERMINAL', '2026-01-01', '2026-01-01')");
  NumeracaoFiscalScreen::Dependencias d;
  d.empresaId = QStringLiteral("emp-1");
  NumeracaoFiscalScreen tela(d);
  tela.resize(1200, 800);
  tela.show();
  ASSERT_TRUE(esperarFiscal([&] { return !tela.carregando(); }));
  bool achou = false;
  for (const auto& e : tela.entradas())
    if (e.sequencia.id == QLatin1String("s-1")) achou = e.sequencia.bloqueado && e.sequencia.ultimoNumero == 41;
  EXPECT_TRUE(achou);
  const auto rotulos = tela.findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(rotulos.begin(), rotulos.end(), [](QLabel* l) {
    return l->text().contains(QStringLiteral("Último emitido: 41")) &&
           l->text().contains(QStringLiteral("Próximo: 42"));
  }));
  tela.alternarBloqueio(tela.entradas().first().sequencia.id == QLatin1String("s-1")
                            ? tela.entradas().first().sequencia
                            : tela.entradas().last().sequencia);
  ASSERT_TRUE(esperarFiscal([&] { return tela.ultimoAviso() == QStringLiteral("Série desbloqueada!"); }));
  EXPECT_EQ(valor("SELECT bloqueado FROM fiscal_sequencia WHERE id = 's-1'"), 0);
}

TEST(DiagnosticoFiscalModalTest, TheBannerFollowsTheReport) {
  RelatorioDiagnosticoFiscal r;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(std::nullopt),
            QStringLiteral("Terminal em Modo Não-Fiscal (Gerencial)"));
  r.configuracao = EmpresaFiscalConfigModel::padrao(QStringLiteral("e"), QStringLiteral("PA"));
  r.configuracao->ambiente = AmbienteFiscal::homologacao;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r), QStringLiteral("Terminal Operando em Homologação (Testes SEFAZ)"));
  r.itens << ItemDiagnostico{QStringLiteral("CSC"), QStringLiteral("ausente"), SeveridadeDiagnostico::bloqueante};
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r),
            QStringLiteral("NFC-e Pendente: Configuração Incompleta (1 pendências)"));
  r.configuracao->emitirNfce = false;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r), QStringLiteral("Terminal em Modo Não-Fiscal (Gerencial)"));
  r.configuracao->emitirNfce = true;
  r.itens.clear();
  r.configuracao->ambiente = AmbienteFiscal::producao;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r), QStringLiteral("Terminal Fiscal Ativo (Produção Oficial)"));

  // the modal draws the report it is given, findings included
  QWidget host;
  host.resize(900, 700);
  host.show();
  DiagnosticoFiscalModal::Fontes f;
  r.itens << ItemDiagnostico{QStringLiteral("Certificado A1 ausente"), QString(), SeveridadeDiagnostico::bloqueante};
  f.relatorio = [r] { return std::optional<RelatorioDiagnosticoFiscal>(r); };
  int revalidacoes = 0;
  f.revalidar = [&revalidacoes](std::function<void()> pronto) {
    ++revalidacoes;
    if (pronto) pronto();
  };
  QWidget* modal = DiagnosticoFiscalModal::exibir(&host, f);
  QTest::qWait(20);
  EXPECT_EQ(revalidacoes, 1);  // the report is read again on opening
  const auto titulos = modal->findChildren<QLabel*>(QStringLiteral("itemDiagnostico"));
  ASSERT_EQ(titulos.size(), 1);
  EXPECT_EQ(titulos.first()->text(), QStringLiteral("Certificado A1 ausente"));
  fecharDialogosFiscais();
}
