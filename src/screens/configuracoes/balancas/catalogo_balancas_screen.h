#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"

class BalancaCatalogoRepository;
class QVBoxLayout;

// The scale catalogue: manufacturers, models and serial profiles in three tabs, with their
// create and edit dialogs and logical deletion. A page of its own over the screen that
// opened it; `aoFechar` runs when it closes.
class CatalogoBalancasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogoBalancasScreen)

 public:
  explicit CatalogoBalancasScreen(std::function<void()> aoFechar = {},
                                  std::shared_ptr<BalancaCatalogoRepository> repo = {}, QWidget* parent = nullptr);
  ~CatalogoBalancasScreen() override;

  // Pushed on the application's navigator, or shown as a window of its own without one.
  static CatalogoBalancasScreen* abrir(QWidget* context, std::function<void()> aoFechar = {});

  int aba() const { return aba_; }
  void selecionarAba(int aba);
  bool carregando() const { return carregando_; }
  const QList<BalancaFabricanteModel>& fabricantes() const { return fabricantes_; }
  const QList<BalancaModeloModel>& modelos() const { return modelos_; }
  const QList<BalancaPerfilModel>& perfis() const { return perfis_; }
  QList<BalancaModeloModel> modelosFiltrados() const;
  QList<BalancaPerfilModel> perfisFiltrados() const;
  void definirBusca(const QString& texto);
  void definirFiltroFabricante(const std::optional<QString>& id);
  void definirFiltroModelo(const std::optional<QString>& id);
  QString rotuloBotaoNovo() const;

  void carregarDados();
  void abrirModalNovo();
  // A record without an id opens the dialog of a new row.
  void editarFabricante(const BalancaFabricanteModel& f);
  void editarModelo(const BalancaModeloModel& m);
  void editarPerfil(const BalancaPerfilModel& p);
  void novoPerfilDoModelo(const QString& modeloId);
  void confirmarExclusaoFabricante(const BalancaFabricanteModel& f);
  void confirmarExclusaoModelo(const BalancaModeloModel& m);
  void confirmarExclusaoPerfil(const BalancaPerfilModel& p);
  void fechar();

 private:
  void construir();
  QWidget* barraTitulo();
  QWidget* barraAbas();
  QWidget* abaFabricantes();
  QWidget* abaModelos();
  void preencherModelos();
  QWidget* abaPerfis();
  QWidget* vazio(const QString& icone, const QString& titulo, const QString& texto, const QString& botao,
                 std::function<void()> acao);
  QWidget* cartaoFabricante(const BalancaFabricanteModel& f);
  QWidget* cartaoModelo(const BalancaModeloModel& m);
  QWidget* cartaoPerfil(const BalancaPerfilModel& p);
  void excluir(const QString& titulo, const QString& texto, const QString& toast, std::function<bool()> acao);

  std::function<void()> aoFechar_;
  std::shared_ptr<BalancaCatalogoRepository> repo_;
  int aba_ = 0;
  bool carregando_ = true;
  bool fechado_ = false;
  QList<BalancaFabricanteModel> fabricantes_;
  QList<BalancaModeloModel> modelos_;
  QList<BalancaPerfilModel> perfis_;
  std::optional<QString> filtroFabricante_;
  QString busca_;
  std::optional<QString> filtroModelo_;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* areaModelos_ = nullptr;
};
