#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

#include "core/icons/app_icon_catalog.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QScrollArea;
class QPushButton;

// "Escolher ícone": search, tabs (all, favourites, recent), category chips, a suggestion
// strip and the grid; confirming stores the key among the recent ones.
class IconPickerDialog : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(IconPickerDialog)

 public:
  IconPickerDialog(const QString& initialIconId, QWidget* parent = nullptr);

  // Modal; the confirmed entry, or none when closed without confirming.
  static std::optional<AppIconItem> escolher(QWidget* context, const QString& initialIconId);

  // The entry the footer shows and "Confirmar ícone" confirms.
  AppIconItem itemAtual() const;
  QString selecionado() const { return selecionado_; }
  QList<AppIconItem> resultados() const;
  QString legenda() const;
  std::optional<AppIconItem> resultado() const { return resultado_; }
  QStringList favoritos() const { return favoritos_; }

  void definirBusca(const QString& texto);
  void definirAba(const QString& aba);
  void definirCategoria(const QString& categoria);
  void selecionar(const QString& id);
  void alternarFavorito(const QString& id);
  void confirmar(const QString& id);
  void limparFiltros();

 private:
  void redesenhar();
  QWidget* tile(const AppIconItem& item, int tamanho, bool comEstrela);

  QString selecionado_;
  QString aba_ = QStringLiteral("Todos");
  QString categoria_ = QStringLiteral("Todos");
  QString busca_;
  QStringList favoritos_;
  QStringList recentes_;
  std::optional<AppIconItem> resultado_;

  QLineEdit* buscaEdit_ = nullptr;
  QWidget* abas_ = nullptr;
  QVBoxLayout* conteudo_ = nullptr;
  QLabel* rodapeGlifo_ = nullptr;
  QLabel* rodapeId_ = nullptr;
};
