/*
 * Defines the data that a scale test hands from step to step: the step list, the log, the outcome
 * kind and the reading. BalancaProgressoTeste is the aggregate, and its optional members stay
 * empty until something sets them. They are plain value types that do no locking of their own.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

enum class BalancaEtapaId {
  // Starting at 1 matters: the value is used as the displayed number and, less one, as the index
  // into BalancaProgressoTeste::etapas.
  verificandoConfiguracoes = 1,
  localizandoPorta,
  conectandoBalanca,
  iniciandoComunicacao,
  solicitandoLeitura,
  aguardandoResposta,
  validandoPeso,
  concluindoTeste,
};
QString balancaEtapaTitulo(BalancaEtapaId id);

enum class BalancaEtapaStatus { aguardando, emAndamento, concluida, falhou, naoExecutado };
enum class BalancaLogLevel { info, comando, resposta, sucesso, erro };
enum class BalancaResultadoTipo {
  sucesso,
  portaNaoEncontrada,
  portaOcupada,
  semResposta,
  protocoloIncompativel,
  pesoInstavel,
  desconectada,
  cancelado,
  erroGenerico,
};
// The panel's title and description of each kind.
QString balancaResultadoTitulo(BalancaResultadoTipo tipo);
QString balancaResultadoDescricao(BalancaResultadoTipo tipo);

// The last five are the counter's reading outcomes (no weight was read).
enum class BalancaStatus {
  // First enumerator, and also the default of BalancaLeituraResultado::status, so code that builds
  // a failed reading has to set the status itself.
  estavel,
  instavel,
  zero,
  negativo,
  sobrecarga,
  dadosInvalidos,
  semResposta,
  portaEmUso,
  portaNaoEncontrada,
  erroComunicacao,
  desconectada,
};
QString balancaStatusIdentificador(BalancaStatus status);

// Setting id by hand leaves numero and titulo as they were; inicial() fills the three together.
struct BalancaEtapaTeste {
  BalancaEtapaId id = BalancaEtapaId::verificandoConfiguracoes;
  int numero = 1;
  QString titulo;
  QString detalhe;
  BalancaEtapaStatus status = BalancaEtapaStatus::aguardando;
  std::optional<QDateTime> inicioEm;
  std::optional<QDateTime> fimEm;

  static BalancaEtapaTeste inicial(BalancaEtapaId id);
};

struct BalancaLeituraResultado {
  BalancaStatus status = BalancaStatus::estavel;
  // Empty means that no weight was read, which is distinct from a reading of 0.
  std::optional<double> pesoKg;
  QString mensagem;
  // Evaluated at each construction, so it marks when the object was made unless it is assigned
  // afterwards.
  QDateTime horario = QDateTime::currentDateTime();

  QString pesoFormatado() const;  // "1,264 kg"; "-- kg" without a weight
  QString horarioFormatado() const { return horario.toString(QStringLiteral("HH:mm:ss")); }
  // A stable reading with a weight above zero: the only one that can be sold.
  bool pesoValido() const { return status == BalancaStatus::estavel && pesoKg && *pesoKg > 0; }
};

struct BalancaLogEvento {
  QDateTime horario = QDateTime::currentDateTime();
  BalancaLogLevel nivel = BalancaLogLevel::info;
  QString texto;
  std::optional<QString> detalhe;

  QString horarioFormatado() const;  // "14:05:09.042"
};

struct BalancaProgressoTeste {
  // Empty by default; inicial() fills it, and etapa() must not be called before that.
  QList<BalancaEtapaTeste> etapas;
  QList<BalancaLogEvento> logs;
  bool emAndamento = false;
  bool cancelado = false;
  std::optional<BalancaResultadoTipo> tipoResultado;
  std::optional<BalancaLeituraResultado> resultadoLeitura;
  std::optional<int> tempoRespostaMs;
  std::optional<QString> mensagemFalhaTitulo;
  std::optional<QString> mensagemFalhaDescricao;

  static BalancaProgressoTeste inicial();
  bool isSucesso() const;
  const BalancaEtapaTeste& etapa(BalancaEtapaId id) const;
};
