/*
 * Fills the gaps in the set of collaborators the service screens receive, so that a caller injects
 * just what it wants to replace. completar() writes defaults into the empty entries, whereas
 * banco() and fila() pick their fallback at each call and store nothing.
 */
#include "screens/servicos/servicos_dependencias.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "screens/nfse/nfse_detalhes_modal.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"

void ServicosDependencias::completar() {
  if (!emitirNfse) emitirNfse = [](const NfseDpsModel& dps) { return NFSeService::instance().emitirNfse(dps); };
  if (!abrirDetalhesNfse) {
    abrirDetalhesNfse = [](QWidget* context, const DetalhesNfsePedido& p) {
      NfseDetalhesModal::exibir(context, p.empresa, {p.dps, p.nfse, p.ordemServicoId, p.aba});
    };
  }
  if (!abrirArquivo) abrirArquivo = [](const QString& c) { return QDesktopServices::openUrl(QUrl::fromLocalFile(c)); };
  if (!buscaCidades) buscaCidades = buscaCidadesPadrao();
  // Has to follow the default above, so that the client form shares the same search.
  if (!cadastroCliente.buscaCidades) cadastroCliente.buscaCidades = buscaCidades;
}

std::shared_ptr<Database> ServicosDependencias::banco() const {
  return database ? database : DatabaseHelper::instance().database();
}

OutboxPort& ServicosDependencias::fila() const { return outbox ? *outbox : SyncOutboxPort::padrao(); }
