#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The counter's screensaver settings (the `tela_descanso_` keys).
struct TelaDescansoConfig {
  bool ativo = true;
  int tempoInatividadeSeg = 180;
  bool mostrarLogo = true;
  bool mostrarRelogio = true;
  bool mostrarBoasVindas = true;
  QString mensagemBoasVindas = QStringLiteral("Qualidade e economia para você!");
  bool sobreporLogoPropaganda = false;
  bool sobreporRelogioPropaganda = false;
  bool todasCampanhas = true;
  QString filiaisAplicaveis = QStringLiteral("TODAS");
};

// The campaign's state at a moment; `ativa` is only a filter of the campaigns screen
// (an active campaign in its period is `emExibicao`).
enum class StatusCampanhaPropaganda { emExibicao, agendada, ativa, encerrada, desativada };

// One advertising campaign of the idle screen (`campanhas_propaganda`).
struct CampanhaPropagandaModel {
  QString id;
  QString empresaId;
  QString nomeCampanha;
  std::optional<QString> descricao;
  QString imagemUrl;
  QString imagemPathLocal;
  std::optional<QString> imagemHash;
  QDateTime dataInicio;
  QDateTime dataTermino;
  int tempoTelaSegundos = 8;
  int ordemExibicao = 1;
  int prioridade = 0;
  bool ativo = true;
  QString filiaisEscopo = QStringLiteral("TODAS");
  QString terminaisEscopo = QStringLiteral("TODOS");
  QString modoAjuste = QStringLiteral("PREENCHER");
  std::optional<QDateTime> deletadoEm;
  int versao = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;

  static CampanhaPropagandaModel fromMap(const QVariantMap& m);
  QVariantMap toMap() const;
  StatusCampanhaPropaganda status(const QDateTime& agora) const;
  bool isPreencher() const { return modoAjuste != QStringLiteral("AJUSTAR"); }
  // Active, not deleted, `instante` within the period (both ends included), and the store and
  // terminal within their scopes ("TODAS"/"TODOS", a JSON list or a comma list of ids,
  // matched whole); none given passes.
  bool isValidaParaExibicao(const std::optional<QString>& filialId, const QDateTime& instante,
                            const std::optional<QString>& terminalId) const;
};

class Clock;
class Database;

class TelaDescansoService {
 public:
  // Reads a setting; none when it is not stored.
  using LeitorConfiguracao = std::function<std::optional<QString>(const QString& chave)>;

  static TelaDescansoService& instance();

  static TelaDescansoConfig carregarConfiguracoes(const LeitorConfiguracao& ler);
  static TelaDescansoConfig carregarConfiguracoes(Database& db);
  // The eleven `tela_descanso_` keys and their stored texts, for `ConfiguracaoProvider::salvarTodas`.
  static QVariantMap chavesDasConfiguracoes(const TelaDescansoConfig& c);

  // The table, its late columns and its index; never fails its caller (logs).
  static void inicializarEstrutura(Database& db);
  // Not deleted, of the company and the shared ones ("empresa-principal", blank), best first;
  // the name holds the search text (any case); of the status when given (`ativa`: active in
  // its period).
  QList<CampanhaPropagandaModel> listarCampanhas(Database& db, const QString& empresaId, const QString& busca,
                                                 std::optional<StatusCampanhaPropaganda> status) const;
  // Campaigns due now for the company, store and terminal, best first, each with a usable
  // local picture (resolved path) or an address; a company never gets another's.
  QList<CampanhaPropagandaModel> obterCampanhasParaExibicao(Database& db, const std::optional<QString>& empresaId,
                                                            const std::optional<QString>& filialId,
                                                            const std::optional<QString>& terminalId) const;
  void salvarCampanha(Database& db, const CampanhaPropagandaModel& c) const;
  // An inactive copy " (Cópia)" from now for 7 days; none when no row has the id.
  std::optional<CampanhaPropagandaModel> duplicarCampanha(Database& db, const QString& id) const;
  void alternarAtivo(Database& db, const QString& id, bool ativo) const;
  void excluirCampanha(Database& db, const QString& id) const;
  // Soft-deletes the company's campaigns that have neither a local picture nor an address.
  int limparCampanhasSemImagem(Database& db, const QString& empresaId) const;
  // Copies a picture (checked by content) under the ads folder; returns "ads/<name>".
  static QString salvarImagemLocal(const QString& arquivo);
  // A stored picture reference -> an existing file, or empty.
  static QString resolverImagem(const QString& caminho);

  // The time source of every "now" here (tests set one).
  void usarRelogio(const Clock* relogio) { relogio_ = relogio; }
  const Clock* relogio() const { return relogio_; }
  QDateTime agora() const;

  // The campaign's own time on screen, kept to 3..120 s.
  static int duracaoSegundos(const CampanhaPropagandaModel& campanha);
  // "Sexta-feira, 7 de Março de 2025".
  static QString dataPorExtenso(const QDate& data);

 private:
  const Clock* relogio_ = nullptr;
};

QString textoStatusCampanha(StatusCampanhaPropaganda s);
