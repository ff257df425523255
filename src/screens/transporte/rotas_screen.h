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

class AppDataTable;
class AppDialog;
class AppDropdown;
class AppFormFooter;
class AppTextField;
class Database;
class ListActionBar;
class OutboxPort;
class PoliticaExclusaoTransporte;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

struct RotasDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::optional<QString> empresaId;                // none: the main company's
};

namespace SeletoresLocalidade {
// The states a path may still take: not excluded, matching the query by abbreviation, name
// or region (lower case only; accents must match), in the built-in list's order.
QList<EstadoModel> estadosDisponiveis(const QSet<QString>& excluidas, const QString& busca);
// Municipalities whose name contains the query, or whose IBGE code does (case ignored).
QList<CidadeModel> filtrarCidades(const QList<CidadeModel>& cidades, const QString& busca);
}  // namespace SeletoresLocalidade

// A route's form: name, distance, origin and destination (state, then municipality), the
// ordered states crossed in between, the summary and the MDF-e guidance.
class RotaFormPage : public QWidget {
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

  bool validar();
  void salvar();
  void excluir();

  QString nome() const;
  const QStringList& percurso() const { return percurso_; }
  std::optional<QString> origemUf() const { return origemUf_; }
  std::optional<QString> destinoUf() const { return destinoUf_; }
  std::optional<CidadeModel> origem() const { return origem_; }
  std::optional<CidadeModel> destino() const { return destino_; }
  QString erro(const QString& campo) const;  // "nome", "origemUf", "origem", "destinoUf", "destino", "distancia"
  bool guiaVisivel() const;
  RotaModel montar() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void aoDigitarNome(const QString& t);
  void aoDigitarDistancia(const QString& t);
  void sugerirNome();
  void tirarDoPercurso(const std::optional<QString>& uf);
  void atualizar();

  std::optional<RotaModel> original_;
  RotasDependencias deps_;
  std::function<void()> sair_, fechar_;
  bool nomeDigitado_ = false;
  bool sugerindo_ = false;
  bool salvando_ = false;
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
  AppFormFooter* rodape_ = nullptr;
};

// "Rotas & Percursos": the routes with their totals and search, and the route form in the
// list's place.
class RotasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RotasScreen)

 public:
  using Dependencias = RotasDependencias;
  explicit RotasScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~RotasScreen() override;

  void carregar();
  void setBusca(const QString& texto);
  void abrirFormulario(const std::optional<RotaModel>& rota);
  void excluir(const RotaModel& rota);
  RotaFormPage* formulario() const { return form_.data(); }
  const QList<RotaModel>& lista() const { return lista_; }
  AppDataTable* tabela() const { return tabela_; }

  // 350 is "350.0", 12.5 is "12.5".
  static QString distanciaTexto(double km);

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);

  Dependencias deps_;
  QList<RotaModel> lista_;
  QString busca_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  QPointer<RotaFormPage> form_;
};
