#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "core/database/interfaces/database_executor.h"
#include "core/widgets/app_overlay_dialog.h"
#include "models/restaurante/restaurante_models.h"

class QTabWidget;
class RestauranteCardapioRepository;

// The restaurant's menu as the kitchen and the floor see it: dishes with their availability
// switch, complement groups and combos; opens the digital menu's QR code.
class CardapioScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CardapioScreen)

 public:
  struct Dependencias {
    std::shared_ptr<Database> database;                         // none: the process-wide one
    std::shared_ptr<RestauranteCardapioRepository> repositorio;  // none: over `database`
  };

  explicit CardapioScreen(Dependencias dependencias = {}, QWidget* parent = nullptr);
  ~CardapioScreen() override;

  // The digital menu's address: the setting, else the menu site's home.
  static QString enderecoCardapioDigital(const std::shared_ptr<Database>& database);
  static inline const QString kEnderecoPadrao = QStringLiteral("https://cardapio.balcora.com.br/");

  const DbRows& produtos() const { return produtos_; }
  void recarregar();
  void abrirCardapioDigital();

 signals:
  void recarregado();

 private:
  struct Carga;
  void construir();
  QWidget* abaProdutos();
  QWidget* abaGrupos();
  QWidget* abaCombos();
  void alternar(const QString& produtoId, bool disponivel);

  Dependencias deps_;
  std::shared_ptr<RestauranteCardapioRepository> repo_;
  DbRows produtos_;
  QList<RestauranteGrupoComplementoModel> grupos_;
  QList<RestauranteComboModel> combos_;
  bool carregando_ = true;
  QWidget* conteudo_ = nullptr;
  QTabWidget* abas_ = nullptr;
};

// The digital menu's address as a QR code for the customers' phones.
class CardapioDigitalDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CardapioDigitalDialog)

 public:
  CardapioDigitalDialog(QWidget* context, const QString& endereco);
};
