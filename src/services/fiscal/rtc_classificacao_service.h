#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>
#include "core/utils/trava.h"

// One official classification code (cClassTrib) in force for a period, with its CST and
// reductions (percent).
struct RtcClassTribOficial {
  QString cclassTrib;
  QString cst;
  QString descricao;
  double reducaoCbs = 0;
  double reducaoIbsUf = 0;
  double reducaoIbsMun = 0;
  QString inicio = QStringLiteral("2026-01-01");
  std::optional<QString> fim;

  // "Alíquota zero (redução de 100%)", "Sem IBS/CBS no documento (CST 410)",
  // "Tributação integral" or "Redução de 60%".
  QString resumo() const;
};

// One rule of an annex of LC 214/2025: an NCM prefix (digits) that takes a classification.
struct RtcRegraNcm {
  qint64 id = 0;
  QString ncm;
  QString cclassTrib;
  std::optional<QString> anexo;
  std::optional<QString> item;
  std::optional<QString> texto;
  QString inicio = QStringLiteral("2026-01-01");
  std::optional<QString> fim;

  // "Anexo I, item 3 da LC 214/2025", or "LC 214/2025" without annex.
  QString referencia() const;
};

// One CST of IBS/CBS and the XML groups an item with it carries.
struct RtcCstOficial {
  QString cst;
  bool gIbsCbs = false;  // the IBSCBS values group
  bool gRed = false;     // rate reduction
  bool gDif = false;     // deferral
  bool gMono = false;    // single phase
};

// The reference rates of one period, in percent.
struct RtcAliquotaReferencia {
  QString inicio;
  std::optional<QString> fim;
  double cbs = 0;
  double ibsUf = 0;
  double ibsMun = 0;
};

struct RtcSugestaoClassificacao {
  RtcClassTribOficial oficial;
  std::optional<RtcRegraNcm> regra;  // none for the full-taxation entry
  QString motivo;
};

enum class RtcNivelValidacao { ok, aviso, erro };

struct RtcValidacaoClassificacao {
  RtcNivelValidacao nivel = RtcNivelValidacao::ok;
  QString mensagem;
};

// The official tax-reform tables in memory: the classification codes, the annex rules with
// their exceptions, the CST list and the reference rates. The base is the one shipped
// beside the program (assets/fiscal/rtc_tabelas_oficiais.json) or the newer one the fiscal
// tables update stored locally ("rtc"). Before any load the CST list and the 2026 reference
// row built in answer.
class RtcClassificacaoService {
 public:
  static RtcClassificacaoService& instance();

  // Loads the newest base once; a failed load throws and the next call tries again.
  void garantirCarregado();
  // Loads the newest base again; on a failure the tables in memory stay.
  void recarregar();
  // Replaces every table once the base is read whole; a base missing a required list or key
  // throws and leaves the loaded tables as they were.
  void carregarDeJson(const QString& texto);
  // The downloaded base when its data_base is later, or equal with a version not smaller;
  // the built-in one on any fault.
  static QString escolherBaseMaisNova(const QString& embutida, const std::optional<QString>& baixada);

  bool carregado() const;
  // Classification codes (cClassTrib) in the loaded base; 0 before a load.
  qsizetype totalClassificacoes() const;
  QString versaoBase() const;
  QString dataBase() const;

  std::optional<RtcClassTribOficial> buscar(const QString& codigo, const QDateTime& data) const;
  QList<RtcRegraNcm> regrasDoNcm(const QString& ncm, const QDateTime& data) const;
  QList<RtcSugestaoClassificacao> sugerirParaNcm(const QString& ncm,
                                                 const QDateTime& data = QDateTime::currentDateTime()) const;
  // Against today's tables.
  RtcValidacaoClassificacao validar(const QString& cclassTrib, const QString& cst, const QString& ncm) const;

  // The loaded CST list, else the built-in one; exact text.
  std::optional<RtcCstOficial> cstOficial(const QString& cst) const;
  // The first reference row in force at the date (the built-in 2026 row while none is loaded).
  std::optional<RtcAliquotaReferencia> aliquotasEm(const QDateTime& data) const;
  // base x rate / 100 in whole centavos; 0 unless both are above 0.
  qint64 calcularTributoCentavos(qint64 baseCentavos, double aliquota) const;
  // Rounded to 8 decimals first; an exact half goes to the even neighbour.
  static qint64 arredondarCentavos(double valor);

  // The built-in base file; tests point it at a fixture (empty: beside the program).
  static void definirArquivoBaseEmbutida(const QString& caminho);
  static QString arquivoBaseEmbutida();

 private:
  RtcClassificacaoService() = default;
  void carregarBaseMaisNova();

  mutable Trava mutex_{"rtc_classificacao_service:mutex_"};
  Trava carga_{"rtc_classificacao_service:carga_"};  // one load at a time; callers meanwhile wait for it
  QString versaoBase_;
  QString dataBase_;
  QHash<QString, QList<RtcClassTribOficial>> classificacoes_;
  QList<RtcRegraNcm> regras_;
  QHash<qint64, QStringList> excecoes_;
  QSet<QString> codigosComRegra_;
  QHash<QString, RtcCstOficial> cstCarregado_;
  QList<RtcAliquotaReferencia> aliquotasCarregadas_;
};
