#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "models/forma_pagamento_model.h"

class AppDataTable;
class Database;
class FormaPagamentoFormPage;
class FormaPagamentoProvider;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;
class UsuarioProvider;

// What the payment-method register reads; absent holders are taken from the main layout
// that shows the screen. Without a users holder every action is refused.
struct FormasPagamentoDependencias {
  QPointer<FormaPagamentoProvider> formas;
  QPointer<UsuarioProvider> usuarios;
  std::shared_ptr<Database> database;  // the catalogue reads; absent: the process-wide one
  // The permission check with its popup; false when refused.
  bool verificar(QWidget* context, const QString& acao, const QString& descricao) const;
};

// "Formas de Pagamento": counts, a searchable table of the methods and the listing export;
// the method form takes the list's place while it is open.
class FormasPagamentoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FormasPagamentoScreen)

 public:
  explicit FormasPagamentoScreen(FormasPagamentoDependencias deps = {}, QWidget* parent = nullptr);
  ~FormasPagamentoScreen() override;

  struct Exportacao {
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };

  QList<FormaPagamentoModel> filtradas() const;
  Exportacao exportacao() const;
  void setBusca(const QString& texto);
  const QString& busca() const { return busca_; }
  void abrirNovo();
  void abrirEdicao(const FormaPagamentoModel& forma);
  void exportarListagem();
  void abrirCondicoes();

  bool mostrandoFormulario() const { return !form_.isNull(); }
  FormaPagamentoFormPage* formulario() const;
  AppDataTable* tabela() const { return table_; }
  ListActionBar* barra() const { return barra_; }
  QWidget* resumo() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void resolver();
  void construirLista();
  void atualizar();
  void fecharFormulario();

  FormasPagamentoDependencias deps_;
  bool resolvido_ = false;
  QString busca_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* table_ = nullptr;
  ListActionBar* barra_ = nullptr;
  QPointer<FormaPagamentoFormPage> form_;
  QList<FormaPagamentoModel> mostradas_;
};
