/*
 * Supplies the defaults and shared checks behind the product screens. completar() fills each empty
 * service or callback and leaves the values passed in alone, so it can be called again at no cost.
 * The remaining methods work without login or store data, each with its own fallback.
 */
#include "screens/produtos/produtos_dependencias.h"

#include "core/database/database_helper.h"
#include "core/storage/image_storage_service.h"
#include "platform/seletor_arquivos.h"
#include "providers/filial_provider.h"
#include "providers/usuario_provider.h"
#include "services/policy/operation_policy_service.h"
#include "services/produto_publico/produto_lookup_service.h"
#include "services/sync_service/produto_midia_sync_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"

void ProdutosDependencias::completar() {
  // The database has to be settled first, because the default callbacks below each take a copy of
  // this pointer.
  if (!database) database = DatabaseHelper::instance().database();
  if (!outbox) outbox = &SyncOutboxPort::padrao();
  if (!imagens) imagens = &ImageStorageService::instance();
  if (!politicaExclusao) {
    // The callbacks capture a shared pointer and not `this`: they may run on a worker after this
    // struct is gone, and they keep the database alive meanwhile.
    std::shared_ptr<Database> db = database;
    politicaExclusao = [db](const QString& id) {
      return db ? OperationPolicyService::instance().evaluate(*db, id, EntityType::PRODUCT,
                                                              OriginContext::PRODUCT_DETAILS)
                : OperationPolicyService::instance().evaluate(id, EntityType::PRODUCT, OriginContext::PRODUCT_DETAILS);
    };
  }
  // the public services' addresses are settings, read when a look-up starts
  if (!consultarCodigoBarras) {
    std::shared_ptr<Database> db = database;
    consultarCodigoBarras = [db](const QString& codigo) {
      return ProdutoLookupService(EnderecosConsultaPublica::carregar(db)).consultarCodigoBarras(codigo);
    };
  }
  if (!buscarImagens) {
    std::shared_ptr<Database> db = database;
    buscarImagens = [db](const QString& termo, int pagina) {
      return ImageSearchService(EnderecosConsultaPublica::carregar(db)).buscarImagensPaginada(termo, pagina);
    };
  }
  if (!baixarImagem) {
    std::shared_ptr<Database> db = database;
    baixarImagem = [db](const QString& url, const QString& fallback) {
      return ImageSearchService(EnderecosConsultaPublica::carregar(db)).baixarBytesImagem(url, fallback);
    };
  }
  if (!escolherImagem) {
    escolherImagem = []() -> std::optional<QString> {
      const QString filtro = QStringLiteral("Imagens (*.jpg *.jpeg *.png *.webp)");
      return SeletorArquivos::escolherArquivo(QStringLiteral("Imagens"), filtro);
    };
  }
  if (!enviarImagensPendentes)
    enviarImagensPendentes = [] { ProdutoMidiaSyncService::instance().uploadPendingImages(); };
}

bool ProdutosDependencias::verificar(QWidget* context, const QString& acao, const QString& descricao) const {
  // Without a user provider nothing is refused and no popup appears.
  if (!usuarios) return true;
  // The popup's parent is held weakly; if it is destroyed before the refusal is reported, the
  // popup is skipped.
  QPointer<QWidget> ctx(context);
  return usuarios->verificarOuAvisar(acao, descricao, [ctx](const QString& titulo, const QString& mensagem) {
    if (!ctx) return;
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDI");
    o.autoClose = false;
    showBlurredPopup(ctx, mensagem, titulo, PopupType::warning, o);
  });
}

QString ProdutosDependencias::filialAtual() const {
  // An id made only of spaces counts as absent, and a real one is returned trimmed.
  if (filiais)
    if (const auto id = filiais->filialAtualId(); id && !id->trimmed().isEmpty()) return id->trimmed();
  return QStringLiteral("filial-matriz");
}

QString ProdutosDependencias::nomeOperador() const {
  if (usuarios)
    if (const auto u = usuarios->usuarioAtual(); u && !u->nome.trimmed().isEmpty()) return u->nome.trimmed();
  return QStringLiteral("Operador");
}
