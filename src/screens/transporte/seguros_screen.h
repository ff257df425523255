#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/seguradora_model.h"

class AppDataTable;
class AppFormFooter;
class AppTextField;
class Database;
class ListActionBar;
class OutboxPort;
class PoliticaExclusaoTransporte;
class QStackedWidget;
class QVBoxLayout;

struct SegurosDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::optional<QString> empresaId;                // none: the main company's
};

// An insurer with its policy: legal name, CNPJ, who holds the insurance, policy number and
// endorsement numbers.
class SeguradoraFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SeguradoraFormPage)

 public:
  SeguradoraFormPage(std::optional<SeguradoraModel> s, SegurosDependencias deps, std::function<void()> sair,
                     std::function<void()> fechar, QWidget* parent = nullptr);
  ~SeguradoraFormPage() override;
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  void setResponsavel(const QString& r) { responsavel_ = r; }
  bool validar();
  SeguradoraModel montar() const;
  void salvar();
  void excluir();

 private:
  std::optional<SeguradoraModel> original_;
  SegurosDependencias deps_;
  std::function<void()> sair_, fechar_;
  QHash<QString, AppTextField*> campos_;
  QString responsavel_ = QStringLiteral("1");
  bool salvando_ = false;
  AppFormFooter* rodape_ = nullptr;
};

// "Seguros & Apólices": the insurers with their first policy, figures and search, and the
// insurer form in the list's place.
class SegurosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SegurosScreen)

 public:
  using Dependencias = SegurosDependencias;
  explicit SegurosScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~SegurosScreen() override;
  void carregar();
  void setBusca(const QString& texto);
  void abrirFormulario(const std::optional<SeguradoraModel>& s);
  void excluir(const SeguradoraModel& s);
  SeguradoraFormPage* formulario() const { return form_.data(); }
  const QList<SeguradoraModel>& lista() const { return lista_; }

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);

  Dependencias deps_;
  QList<SeguradoraModel> lista_;
  QString busca_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  QPointer<SeguradoraFormPage> form_;
};
