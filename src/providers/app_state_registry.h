#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The 26 app-wide state holders, in registration order.
enum class HolderId {
  syncService,
  configuracao,
  filial,
  cidade,
  cliente,
  fornecedor,
  caixa,
  categoria,
  produto,
  formaPagamento,
  usuario,
  armazem,
  ajusteEstoque,
  pdv,
  venda,
  financeiro,
  livroCaixa,
  estoque,
  relatorio,
  compra,
  sugestaoCompra,
  notificacao,
  ajuda,
  monitorUsuarios,
  operacaoGerencial,
  systemUpdate,
};
inline constexpr int kHolderCount = 26;

// Owns the holders. Each is created on its first read and lives as long as the registry;
// a holder whose feature has not landed has no factory and reads as nullptr. The seven
// store-following holders get the current store id when created and on every change of
// the stores holder.
class AppStateRegistry : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppStateRegistry)

 public:
  // Creates the holder (parented to `parent`) and starts what it starts on creation; a
  // process-wide holder returns its instance unparented.
  using Factory = std::function<QObject*(QObject* parent)>;

  struct Entry {
    HolderId id;
    const char* nome;
    bool segueLoja;
    Factory factory;
  };

  // The registry with the factories of every landed feature (app_state_factories.cpp).
  explicit AppStateRegistry(QObject* parent = nullptr);
  // Tests and callers that need other factories hand in their own table.
  AppStateRegistry(std::array<Factory, kHolderCount> factories, QObject* parent);
  ~AppStateRegistry() override;

  QObject* get(HolderId id);
  template <typename T>
  T* as(HolderId id) {
    return dynamic_cast<T*>(get(id));
  }
  // Already created (never creates).
  QObject* existing(HolderId id) const;
  bool hasFactory(HolderId id) const;

  static const char* nome(HolderId id);
  static bool segueLoja(HolderId id);
  static std::array<Factory, kHolderCount> fabricasPadrao();

 private:
  void followStore(QObject* filialHolder);
  void pointAtStore(QObject* follower);
  std::optional<QString> currentStoreId();

  std::array<Factory, kHolderCount> factories_;
  std::array<QObject*, kHolderCount> holders_{};
  std::array<bool, kHolderCount> creating_{};
};
