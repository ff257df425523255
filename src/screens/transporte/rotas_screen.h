#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/localidade_models.h"
#include "models/rota_model.h"
#include "screens/transporte/cadastro_transporte_tela.h"

class AppDialog;
class AppDropdown;
class AppTextField;
class QLabel;
class QVBoxLayout;

using RotasDependencias = CadastroTransporte::Dependencias;

namespace SeletoresLocalidade {
// The states a path may still take: not excluded, matching the query by abbreviation, name
// or region (lower case only; accents must match), in the built-in list's order.
QList<EstadoModel> estadosDisponiveis(const QSet<QString>& excluidas, const QString& busca);
// Municipalities whose name contains the query, or whose IBGE code does (case ignored).
QList<CidadeModel> filtrarCidades(const QList<CidadeModel>& cidades, const QString& busca);
}  // namespace SeletoresLocalidade

// A route's form: name, distance, origin and destination (state, then municipality), the
// ordered states crossed in between, the summary and the MDF-e guidance.
class RotaFormPage : public CadastroTransporteForm<RotaModel, RotasDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RotaFormPage)

 public:
  RotaFormPage(std::optional<RotaModel> rota, RotasDependencias deps, std::function<void()> sair,
               std::function<void()> fechar, QWidget* parent = nullptr);
  ~RotaFormPage() override;

  void setNome(const QString& nome);  // as typed
  void setDistancia(const QString& texto);
  void setOrigemUf(const std::optional<QString>& uf);
  void setDestinoUf(const std::optional<QString>& uf);
  void escolherOrigem(const CidadeModel& c);
  void escolherDestino(const CidadeModel& c);
  void adicionarUfPercurso(const QString& uf);
  void removerUfPercurso(int i);
  void subirUfPercurso(int i);
  void descerUfPercurso(int i);
  void reordenarUfPercurso(int de, int para);  // drag and drop: `para` counts before removal
  // The states the path selector leaves out: origin, destination and the path's own.
  QSet<QString> ufsExcluidas() const;
  void abrirSeletorUf();
  void abrirBuscaMunicipio(bool origem);

  bool validar() override;
  void salvar() override;
  void excluir() override;

  QString nome() const;
  const QStringList& percurso() const { return percurso_; }
  std::optional<QString> origemUf() const { return origemUf_; }
  std::optional<QString> destinoUf() const { return destinoUf_; }
  std::optional<CidadeModel> origem() const { return origem_; }
  std::optional<CidadeModel> destino() const { return destino_; }
  QString erro(const QString& campo) const;  // "nome", "origemUf", "origem", "destinoUf", "destino", "distancia"
  bool guiaVisivel() const;
  RotaModel montar() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void aoDigitarNome(const QString& t);
  void aoDigitarDistancia(const QString& t);
  void sugerirNome();
  void tirarDoPercurso(const std::optional<QString>& uf);
  void atualizar();

  bool nomeDigitado_ = false;
  bool sugerindo_ = false;
  std::optional<QString> origemUf_, destinoUf_;
  std::optional<CidadeModel> origem_, destino_;
  QStringList percurso_;
  QHash<QString, QString> erros_;
  AppTextField* nome_ = nullptr;
  AppTextField* distancia_ = nullptr;
  AppDropdown* ufOrigem_ = nullptr;
  AppDropdown* ufDestino_ = nullptr;
  AppTextField* cidadeOrigem_ = nullptr;
  AppTextField* cidadeDestino_ = nullptr;
  QLabel* erroUfOrigem_ = nullptr;
  QLabel* erroUfDestino_ = nullptr;
  QVBoxLayout* percursoCaixa_ = nullptr;
  QLabel* resumo_ = nullptr;
  QWidget* lateral_ = nullptr;
  QWidget* guia_ = nullptr;
};

// "Rotas & Percursos": the routes with their totals and search, and the route form in the
// list's place.
class RotasScreen : public CadastroTransporteLista<RotaModel, RotaFormPage, RotasDependencias> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RotasScreen)

 public:
  explicit RotasScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~RotasScreen() override;

  void excluir(const RotaModel& rota) override;

  // 350 is "350.0", 12.5 is "12.5".
  static QString distanciaTexto(double km);

 protected:
  QList<RotaModel> ler(const QString& termo) override;
  QVariantMap linha(const RotaModel& r) const override;
  QList<SummaryCardItem> totais() const override;
};
