#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/natureza_operacao_model.h"
#include "services/fiscal/certificado_digital_service.h"

class Database;

// The certificate source the settings open on when the company has none: the system's
// certificate store where Windows keeps one, else an A1 file.
inline QString origemCertificadoPadrao() {
#ifdef Q_OS_WIN
  return QStringLiteral("INSTALADO");
#else
  return QStringLiteral("ARQUIVO");
#endif
}

// What the company fiscal settings screen holds when it saves: the records it loaded, the
// switches and choices as held (in `valores`) and the texts as typed.
struct CadastroFiscalPedido {
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> configuracao;
  std::optional<EmpresaCertificadoDigitalModel> certificado;

  // Switches, environment, operation modes, NFS-e provider, DANFE layout, certificate kind
  // and IBS/CBS profile ids are taken from here as they are.
  EmpresaFiscalConfigModel valores;
  // the company's state as chosen; none is refused on save, never guessed
  QString uf;
  QString codigoUfIbge;
  QString crt = QStringLiteral("1");

  QString serieNfce = QStringLiteral("1"), serieNfe = QStringLiteral("1");
  QString timeoutConexao = QStringLiteral("30"), timeoutResposta = QStringLiteral("60"),
          tentativasFalha = QStringLiteral("3");
  QString intervaloRetentativa = QStringLiteral("30"), limiteTentativas = QStringLiteral("10");
  QString serieDps = QStringLiteral("1"), regimeEspecialNfse = QStringLiteral("0");
  QString finalidadePadraoNfe = QStringLiteral("1"), indicadorPresencaPadraoNfe = QStringLiteral("1");
  QString versaoQrcodeNfce = QStringLiteral("2.00");
  QString cscNfce, cscIdToken, informacoesComplementares, mensagemPromocional, impressoraDanfeNfe, impressoraDanfeNfce;
  std::optional<NaturezaOperacaoModel> natureza;
  QString naturezaNome = QStringLiteral("VENDA DE MERCADORIA");

  // Certificate: "INSTALADO" (the store) or "ARQUIVO" (a PFX file).
  QString origemCertificado = origemCertificadoPadrao();
  std::optional<CertificadoInstaladoWindows> instaladoSelecionado;
  QList<CertificadoInstaladoWindows> instalados;
  std::optional<QByteArray> arquivo;  // bytes of the file chosen on the screen
  QString arquivoNome;
  QString senha;
};

struct CadastroFiscalResultado {
  enum class Tipo { sucesso, aviso, erro };
  Tipo tipo = Tipo::erro;
  QString titulo;
  QString mensagem;
  // After a success: the records as written.
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> configuracao;
  std::optional<EmpresaCertificadoDigitalModel> certificado;
  bool certificadoGravado = false;  // the chosen file and the typed password are spent
  // Saved, but with something the user must know (an expired certificate): shown as a warning.
  std::optional<QString> aviso;
  bool sucesso() const { return tipo == Tipo::sucesso; }
};

// The save of the company fiscal settings screen. Everything is checked first (series, the
// certificate with its password); then the company, the certificate, the settings, the
// series and the global settings keys are written in one transaction with their audit
// entries. A refusal or a failure writes nothing.
class EmpresaCadastroFiscalService {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // absent: the process-wide one
    std::function<CertificadoParseResult(const QByteArray&, const QString&)> validarCertificado;  // absent: OpenSSL
  };
  EmpresaCadastroFiscalService();
  explicit EmpresaCadastroFiscalService(Dependencias deps);

  // Blocking (a worker); never throws: every end is a result with its popup texts.
  CadastroFiscalResultado salvar(const CadastroFiscalPedido& pedido) const;

  // A series of the company: a whole number from 1 to 889.
  static bool serieValida(const QString& serie);
  static const QString& textoSerieInvalida();

 private:
  std::shared_ptr<Database> db() const;
  Dependencias deps_;
};
