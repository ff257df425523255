#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "core/database/sync_entity_registry.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_service.h"

// What the synchronisation screen shows, worked out from the sync service's state and the
// loaded tab data without any widget: the screen draws it, the tests read it.
namespace SincronizacaoModelo {

// The tints that carry a state on the screen.
enum class Tom { verde, amarelo, laranja, vermelho, neutro, primaria, ambar, azul, celeste, cinza };

// How the last cycle ended, read from the stored log entries (not from the end of a call
// that did not fail): nothing reached the server unless its own entry says so.
enum class ResultadoCiclo { nenhum, sucesso, semConexao, falha, incompleto };

// The service's values the screen reads, taken at once.
struct Retrato {
  SyncStatusState status = SyncStatusState::idle;
  int pendentes = 0;
  // edits the server refused and fields both terminals changed: waiting for someone, not sent
  int conflitos = 0;
  // records deleted here that another terminal's dependent made live again: to be read, not resolved
  int revividos = 0;
  int etapaAtual = 0;
  bool sincronizando = false;
  int totalEnviados = 0;
  int totalRecebidos = 0;
  QString bytesEnviados;
  QString bytesRecebidos;
  int duracaoUltimoCiclo = 0;
  int latenciaMs = 0;
  std::optional<QDateTime> ultimaSincronizacao;
  std::optional<QString> recusaAutorizacao;  // the server refused this terminal's credentials
  QStringList logs;                          // in-memory lines, oldest first
  QList<SyncLogItem> itensLog;               // typed entries (this session's and `sync_audit_log`'s), newest first
  QList<SyncEntityDefinition> entidades;
  ResultadoCiclo resultado = ResultadoCiclo::nenhum;
  QString erroUltimoCiclo;  // the failed cycle's detail, as stored

  static Retrato de(const SyncService& sync);
  // The newest cycle outcome among the typed entries (newest first); while a cycle runs its
  // start is skipped so the previous outcome shows.
  static ResultadoCiclo resultadoDosItens(const QList<SyncLogItem>& itens, bool cicloEmCurso, QString* erro = nullptr);
  // The server answered in the last cycle and nothing since says otherwise.
  bool servidorAlcancado() const;
  // The last cycle pushed and pulled everything it had.
  bool cicloConcluido() const { return resultado == ResultadoCiclo::sucesso && status != SyncStatusState::offline; }
};

struct CartaoKpi {
  QString legenda;
  QString valor;
  QString subtitulo;
  QString selo;
  Tom tom = Tom::neutro;
};
// The five cards, left to right.
QList<CartaoKpi> cartoesKpi(const Retrato& r, const std::optional<BootstrapDiagnosticInfo>& diagnostico);

enum class EstadoEtapa { concluida, ativa, pendente };
struct Etapa {
  int numero = 0;
  QString titulo;
  QString legenda;
  QString tempo;
  EstadoEtapa estado = EstadoEtapa::pendente;
  bool conectorVerde = false;  // the connector after this step (none after the fifth)
};
EstadoEtapa estadoEtapa(int numero, int etapaAtual, bool sincronizando);
QList<Etapa> etapas(const Retrato& r);

struct CartaoAcao {
  QString titulo;
  QString subtitulo;
  QString botaoPrincipal;
  bool botoesAtivos = true;
  Tom tom = Tom::neutro;
};
CartaoAcao cartaoAcao(const Retrato& r);

// The note under the summary boxes.
struct Nota {
  QString titulo;
  QString texto;
  Tom tom = Tom::neutro;
};
Nota notaResumo(const Retrato& r);

inline constexpr int kAbas = 6;
QString rotuloAba(int indice, int pendentes);

enum class IconeLog { sucesso, erro, alerta, info };
IconeLog iconeLog(const QString& linha);
// The log card's lines, newest first: the in-memory lines, then the stored entries of earlier
// sessions (those the in-memory lines do not already show), each with its date.
QStringList linhasLogCard(const QStringList& linhas, const QList<SyncLogItem>& itens);

struct CaixaResumo {
  QString legenda;
  QString valor;
  QString detalhe;
};
QList<CaixaResumo> caixasResumo(const Retrato& r);

// Pending and sent rows as the tabs show them.
bool pendenciaComErro(const QVariantMap& linha);
QString tituloPendencia(const QVariantMap& linha);
QString subtituloPendencia(const QVariantMap& linha);
QString cabecalhoPendencias(int linhas);
// A field both this terminal and another changed (a row of SyncService::obterConflitosCampos), or
// a record deleted here that came back live because another terminal gave it a dependent.
QString cabecalhoConflitosCampos(int linhas);
QString cabecalhoConflitosCampos(const QList<QVariantMap>& linhas);
QString tituloConflitoCampo(const QVariantMap& linha);
QString subtituloConflitoCampo(const QVariantMap& linha);
QString tituloEnviado(const QVariantMap& linha);
QString subtituloEnviado(const QVariantMap& linha);

// The tables-by-module tab.
struct Modulo {
  QString nome;
  int quantidade = 0;
};
QList<Modulo> modulos(const QList<SyncEntityDefinition>& entidades);
QList<SyncEntityDefinition> filtrarEntidades(const QList<SyncEntityDefinition>& entidades, const QString& filtro,
                                             const QString& modulo);
QString contadorTabelas(int mostradas, int total);
QString rotuloFluxo(SyncDirection d);
Tom tomFluxo(SyncDirection d);
QString nomeDirecao(SyncDirection d);
QString nomeEstrategia(SyncConflictStrategy s);
// "Sincronizado" only after a completed cycle with nothing queued; "<n> pendente(s)" or "Não sincronizado".
QString statusEntidade(const SyncEntityDefinition& e, bool cicloConcluido);

struct LinhaDetalhe {
  QString rotulo;
  QString valor;
  bool erro = false;
};
QList<LinhaDetalhe> detalhesEntidade(const SyncEntityDefinition& e);
QList<LinhaDetalhe> detalhesBootstrap(const BootstrapDiagnosticInfo& d);

// The history tab's row.
QString tituloHistorico(const Retrato& r);
QString subtituloHistorico(const Retrato& r);

}  // namespace SincronizacaoModelo
