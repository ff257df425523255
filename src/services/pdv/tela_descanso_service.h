#pragma once

#include <QList>
#include <QString>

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

// One advertising picture due on the idle screen.
struct CampanhaPropagandaModel {
  QString id;
  QString imagemPathLocal;
  QString imagemUrl;
  QString modoAjuste = QStringLiteral("PREENCHER");
  int tempoTelaSegundos = 10;
};

class TelaDescansoService {
 public:
  // Reads a setting; none when it is not stored.
  using LeitorConfiguracao = std::function<std::optional<QString>(const QString& chave)>;

  static TelaDescansoService& instance();

  static TelaDescansoConfig carregarConfiguracoes(const LeitorConfiguracao& ler);
  // Campaigns due now for the company, store and terminal, best first. Least form until the
  // campaigns land: none, so the idle screen shows the store's own frame.
  QList<CampanhaPropagandaModel> obterCampanhasParaExibicao(const std::optional<QString>& empresaId,
                                                            const std::optional<QString>& filialId,
                                                            const std::optional<QString>& terminalId) const;
  // The campaign's own time on screen, kept to 3..120 s.
  static int duracaoSegundos(const CampanhaPropagandaModel& campanha);
  // "Sexta-feira, 7 de Março de 2025".
  static QString dataPorExtenso(const QDate& data);
};
