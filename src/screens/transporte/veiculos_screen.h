#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/veiculo_model.h"

class AppDataTable;
class AppFilterDropdown;
class AppFormFooter;
class AppTextField;
class Database;
class ListActionBar;
class OutboxPort;
class PoliticaExclusaoTransporte;
class QStackedWidget;
class QVBoxLayout;

struct VeiculosDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::optional<QString> empresaId;                // none: the main company's
};

// A vehicle, new or edited: plate (old or Mercosul), licensing state, kind, wheel and body
// types, tare and capacities, the owner when it is not the company's own fleet.
class VeiculoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VeiculoFormPage)

 public:
  VeiculoFormPage(std::optional<VeiculoModel> v, VeiculosDependencias deps, std::function<void()> sair,
                  std::function<void()> fechar, QWidget* parent = nullptr);
  ~VeiculoFormPage() override;
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  void setTracao(bool t) { tracao_ = t; }
  void setTerceiro(bool t);
  bool validar();
  VeiculoModel montar() const;
  void salvar();

 private:
  std::optional<VeiculoModel> original_;
  VeiculosDependencias deps_;
  std::function<void()> sair_, fechar_;
  QHash<QString, AppTextField*> campos_;
  QWidget* proprietario_ = nullptr;
  bool tracao_ = true;
  QString rodado_ = QStringLiteral("03");
  QString carroceria_ = QStringLiteral("02");
  bool terceiro_ = false;
  QString propTipo_ = QStringLiteral("2");
  bool ativo_ = true;
  bool salvando_ = false;
  AppFormFooter* rodape_ = nullptr;
};

// "Veículos & Frotas": the vehicles with their figures, search and kind filter, and the
// vehicle form in the list's place.
class VeiculosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VeiculosScreen)

 public:
  using Dependencias = VeiculosDependencias;
  explicit VeiculosScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~VeiculosScreen() override;
  void carregar();
  void setBusca(const QString& texto);
  void setFiltro(std::optional<bool> tracao);
  void abrirFormulario(const std::optional<VeiculoModel>& v);
  void excluir(const VeiculoModel& v);
  VeiculoFormPage* formulario() const { return form_.data(); }
  const QList<VeiculoModel>& lista() const { return lista_; }

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);

  Dependencias deps_;
  QList<VeiculoModel> lista_;
  QString busca_;
  std::optional<bool> filtro_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* tipo_ = nullptr;
  QPointer<VeiculoFormPage> form_;
};
