#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/motorista_model.h"

class AppDataTable;
class AppDropdown;
class AppFilterDropdown;
class AppFormFooter;
class AppTextField;
class Database;
class ListActionBar;
class OutboxPort;
class PoliticaExclusaoTransporte;
class QStackedWidget;
class QVBoxLayout;

struct MotoristasDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::optional<QString> empresaId;                // none: the main company's
};

// A driver, new or edited: name, CPF (checked), phone, licence and the active switch.
class MotoristaFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MotoristaFormPage)

 public:
  MotoristaFormPage(std::optional<MotoristaModel> m, MotoristasDependencias deps, std::function<void()> sair,
                    std::function<void()> fechar, QWidget* parent = nullptr);
  ~MotoristaFormPage() override;
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  void setCategoria(const QString& c) { categoria_ = c; }
  void setAtivo(bool a) { ativo_ = a; }
  bool validar();
  MotoristaModel montar() const;
  void salvar();
  void excluir();

 private:
  std::optional<MotoristaModel> original_;
  MotoristasDependencias deps_;
  std::function<void()> sair_, fechar_;
  QHash<QString, AppTextField*> campos_;
  QString categoria_ = QStringLiteral("E");
  bool ativo_ = true;
  bool salvando_ = false;
  AppFormFooter* rodape_ = nullptr;
};

// "Motoristas & Condutores": the drivers with their figures, search and status filter
// (active ones at first), and the driver form in the list's place.
class MotoristasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MotoristasScreen)

 public:
  using Dependencias = MotoristasDependencias;
  explicit MotoristasScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~MotoristasScreen() override;

  void carregar();
  void setBusca(const QString& texto);
  void setFiltro(std::optional<bool> ativos);
  void abrirFormulario(const std::optional<MotoristaModel>& m);
  void excluir(const MotoristaModel& m);
  MotoristaFormPage* formulario() const { return form_.data(); }
  const QList<MotoristaModel>& lista() const { return lista_; }

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);

  Dependencias deps_;
  QList<MotoristaModel> lista_;
  QString busca_;
  std::optional<bool> filtro_ = true;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* status_ = nullptr;
  QPointer<MotoristaFormPage> form_;
};
