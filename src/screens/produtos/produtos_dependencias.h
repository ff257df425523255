#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/produto_public_info.h"
#include "services/policy/operation_policy.h"
#include "services/produto_publico/image_search_service.h"

class CategoriaProvider;
class Database;
class FilialProvider;
class FornecedorProvider;
class ImageStorageService;
class ImportacaoProdutosService;
class OutboxPort;
class ProdutoProvider;
class QWidget;
class UsuarioProvider;

// What the product screens use; absent entries are the process-wide ones (holders from the
// main layout the screen is shown in).
struct ProdutosDependencias {
  QPointer<ProdutoProvider> produtos;
  QPointer<CategoriaProvider> categorias;
  QPointer<FornecedorProvider> fornecedores;
  QPointer<UsuarioProvider> usuarios;  // absent: every right granted (no login, as in tests)
  QPointer<FilialProvider> filiais;    // absent: the main store
  std::shared_ptr<Database> database;  // catalogues, warehouses, promotions, company, images
  OutboxPort* outbox = nullptr;        // image records
  ImageStorageService* imagens = nullptr;
  ImportacaoProdutosService* importacao = nullptr;  // absent: the process-wide one
  std::function<OperationPolicyDecision(const QString& produtoId)> politicaExclusao;
  // Blocking, run on a worker.
  std::function<std::optional<ProdutoPublicInfo>(const QString& codigo)> consultarCodigoBarras;
  std::function<QList<ImageSearchResult>(const QString& termo, int pagina)> buscarImagens;
  std::function<std::optional<QByteArray>(const QString& url, const QString& fallbackUrl)> baixarImagem;
  // The picture file the user chose, or nothing.
  std::function<std::optional<QString>()> escolherImagem;
  // Started after a save, not waited for.
  std::function<void()> enviarImagensPendentes;
  std::function<void()> onVoltar;  // absent: the main layout's back navigation

  // Fills what is absent with the process-wide defaults (holders excepted).
  void completar();
  // The right check with its refusal popup over `context`.
  bool verificar(QWidget* context, const QString& acao, const QString& descricao) const;
  // The current store's id, "filial-matriz" without one.
  QString filialAtual() const;
  QString nomeOperador() const;
};
