/*
 * Turns a terminal record into the values the form edits, and those values back into the rows to
 * write. doComputador fills a state from the record and hands the scale's fields to adotarBalanca,
 * which can also run alone to refresh just that part. On saving, montarRegistro lays the state
 * over a copy of the original record, and montarConfiguracaoBalanca builds the scale row from the
 * same state and the original's ids. Nothing here writes to the database; both builders are const
 * and return new models.
 */
#include "services/terminal/terminal_form_estado.h"

#include "models/fiscal_sequencia_model.h"
#include "platform/impressoras/impressora_backend.h"
#include "services/fiscal/criptografia_fiscal_service.h"

#include <nlohmann/json.hpp>

namespace {

// An absent name also gives this system's default, so a form saved untouched writes that default
// into a printer column that was empty.
QString impressoraOuPadrao(const std::optional<QString>& v) {
  // a default stored by another system or version reads as this system's
  return (v && !ImpressoraBackend::isNomePadraoSistema(*v)) ? *v : ImpressoraBackend::nomePadraoSistema();
}

}  // namespace

// Leaves configBalancaTerminal and certificadoLocalSenhaDigitada at their defaults. The first has
// to be set separately, or montarConfiguracaoBalanca treats the terminal as having no scale row
// yet.
TerminalFormEstado TerminalFormEstado::doComputador(const ComputadorModel& c, const QList<FilialModel>& filiais,
                                                    const QString& pastaBackupPadrao) {
  TerminalFormEstado e;
  e.nome = c.nome;
  e.descricao = c.descricao.value_or(QString());
  e.filialId = c.filialId;
  if (e.filialId.isEmpty()) {
    // A record without a store takes the first of the list, so the order of `filiais` matters; the
    // constant serves only when the list is empty.
    e.filialId = filiais.isEmpty() ? QString::fromLatin1(kFilialPadrao) : filiais.first().id;
  }
  e.tipo = c.tipo;
  e.ativo = c.ativo;
  e.pagamentoIntegracaoId = c.pagamentoIntegracaoId;
  e.maquininhaId = c.maquininhaId ? c.maquininhaId : c.tefEquipamento;
  e.tefIntegracaoId = c.tefIntegracaoId;
  e.tefTerminalId = c.tefTerminalId.value_or(QString());
  e.tefPontoCaptura = c.tefPontoCaptura;
  e.tefCaminhoRequisicao = c.tefCaminhoRequisicao;
  e.tefCaminhoResposta = c.tefCaminhoResposta;
  e.impressoraComprovante = impressoraOuPadrao(c.impressoraComprovante);
  e.impressoraA4 = impressoraOuPadrao(c.impressoraA4);
  e.impressoraEtiquetas = impressoraOuPadrao(c.impressoraEtiquetas);
  e.tamanhoPapel = c.tamanhoPapel;
  e.imprimirAutomatico = c.imprimirAutomatico;
  e.cortarPapel = c.cortarPapel;
  e.viasImpressao = c.viasImpressao;
  e.avancoPapel = c.avancoPapel;
  e.gavetaTipoAcionamento = c.gavetaTipoAcionamento;
  e.gavetaPorta = c.gavetaPorta.value_or(QString());
  e.leitorHabilitado = c.leitorHabilitado;
  e.adotarBalanca(c);
  e.emitirNfce = c.emitirNfce;
  e.emitirNfe = c.emitirNfe;
  e.serieNfce = c.serieNfce;
  e.serieNfe = c.serieNfe;
  e.origemCertificado = c.origemCertificado;
  e.certificadoLocalTipo = c.certificadoLocalTipo.value_or(QStringLiteral("A1_ARQUIVO"));
  e.certificadoLocalCaminho = c.certificadoLocalCaminho;
  e.certificadoLocalTitular = c.certificadoLocalTitular;
  e.certificadoLocalCnpj = c.certificadoLocalCnpj;
  e.certificadoLocalValidade = c.certificadoLocalValidade;
  // Only an absent folder takes the default; a stored empty text stays empty.
  e.pastaBackup = c.pastaBackup.value_or(pastaBackupPadrao);
  return e;
}

// Overwrites each scale field with the record's, so scale edits not yet saved are lost; the other
// form fields and configBalancaTerminal are left alone.
void TerminalFormEstado::adotarBalanca(const ComputadorModel& c) {
  balancaHabilitada = c.balancaHabilitada;
  balancaFabricanteId = c.balancaFabricanteId;
  balancaModeloId = c.balancaModeloId;
  balancaPerfilId = c.balancaPerfilId;
  balancaPorta = c.balancaPorta.value_or(QString());
  balancaBaudRate = c.balancaBaudRate;
  // Unlike the port, a stored empty model name is replaced as well as an absent one, and the next
  // save writes the default name to the row.
  balancaModelo = (c.balancaModelo && !c.balancaModelo->isEmpty()) ? *c.balancaModelo : QStringLiteral("Toledo Prix 3");
  balancaTipoConexao = c.balancaTipoConexao;
  balancaDataBits = c.balancaDataBits;
  balancaParidade = c.balancaParidade;
  balancaStopBits = c.balancaStopBits;
  balancaProtocolo = c.balancaProtocolo;
  balancaTimeoutMs = c.balancaTimeoutMs;
}

ComputadorModel TerminalFormEstado::montarRegistro(const ComputadorModel& original, const QString& tefProvedor) const {
  // Starting from a copy keeps the columns the form doesn't edit. It also means a field added to
  // the form must be assigned below, or its edit is dropped without an error.
  ComputadorModel r = original;
  r.nome = nome.trimmed();
  r.descricao = descricao.trimmed();
  r.filialId = filialId;
  r.tipo = tipo;
  r.ativo = ativo;
  r.pagamentoIntegracaoId = pagamentoIntegracaoId;
  r.maquininhaId = maquininhaId;
  r.tefIntegracaoId = tefIntegracaoId;
  r.tefPontoCaptura = tefPontoCaptura.trimmed();
  r.tefCaminhoRequisicao = tefCaminhoRequisicao.trimmed();
  r.tefCaminhoResposta = tefCaminhoResposta.trimmed();
  r.tefProvedor = tefProvedor;
  r.tefTerminalId = tefTerminalId.trimmed();
  r.tefEquipamento = maquininhaId ? *maquininhaId : tefTerminalId.trimmed();
  r.impressoraComprovante = impressoraComprovante;
  r.impressoraA4 = impressoraA4;
  r.impressoraEtiquetas = impressoraEtiquetas;
  r.tamanhoPapel = tamanhoPapel;
  r.imprimirAutomatico = imprimirAutomatico;
  r.cortarPapel = cortarPapel;
  r.viasImpressao = viasImpressao;
  r.avancoPapel = avancoPapel;
  r.balancaHabilitada = balancaHabilitada;
  r.balancaFabricanteId = balancaFabricanteId;
  r.balancaModeloId = balancaModeloId;
  r.balancaPerfilId = balancaPerfilId;
  r.balancaPorta = balancaPorta.trimmed();
  r.balancaBaudRate = balancaBaudRate;
  r.balancaModelo = balancaModelo;
  r.balancaTipoConexao = balancaTipoConexao;
  r.balancaDataBits = balancaDataBits;
  r.balancaParidade = balancaParidade;
  r.balancaStopBits = balancaStopBits;
  r.balancaProtocolo = balancaProtocolo;
  r.balancaTimeoutMs = balancaTimeoutMs;
  r.gavetaTipoAcionamento = gavetaTipoAcionamento;
  // abrirGaveta is derived from the kind of drive, never edited by itself. A typed port counts
  // only for PORTA_SERIAL: " COM3 " is stored as "COM3", while with NENHUMA or another kind the
  // typed text is replaced by the fixed value.
  r.abrirGaveta = gavetaTipoAcionamento != QLatin1String("NENHUMA");
  r.gavetaPorta = gavetaTipoAcionamento == QLatin1String("PORTA_SERIAL") ? gavetaPorta.trimmed()
                                                                         : QStringLiteral("IMPRESSORA_CUPOM");
  r.leitorHabilitado = leitorHabilitado;
  r.emitirNfce = emitirNfce;
  r.emitirNfe = emitirNfe;
  // "01" and "1" are one series: stored as its whole number
  auto serie = [](bool emite, const std::optional<QString>& s) -> std::optional<QString> {
    // A document type that is switched off loses its series: with emitirNfce false, a form series
    // of "2" is written as none.
    if (!emite || !s) return std::nullopt;
    // Blank text skips the normalising and is kept as typed.
    if (s->trimmed().isEmpty()) return *s;
    return FiscalSequenciaModel::normalizarSerie(*s);
  };
  r.serieNfce = serie(emitirNfce, serieNfce);
  r.serieNfe = serie(emitirNfe, serieNfe);
  r.origemCertificado = origemCertificado;
  if (isOrigemLocal()) {
    r.certificadoLocalTipo = certificadoLocalTipo;
    r.certificadoLocalCaminho = certificadoLocalCaminho;
    r.certificadoLocalTitular = certificadoLocalTitular;
    r.certificadoLocalCnpj = certificadoLocalCnpj;
    r.certificadoLocalValidade = certificadoLocalValidade;
    // A password of spaces only counts as none typed. One typed while the type isn't A1_ARQUIVO is
    // ignored, and the stored pair stays.
    const QString senha = certificadoLocalSenhaDigitada.trimmed();
    if (certificadoLocalTipo == QLatin1String("A1_ARQUIVO") && !senha.isEmpty()) {
      const auto [blob, nonce] = CriptografiaFiscalService::instance().cifrarSenhaBase64(senha);
      // Blob and nonce come from the same ciphering and must be replaced together: the new blob
      // can't be deciphered with the old nonce.
      r.certificadoLocalSenha = blob;
      r.certificadoLocalNonce = nonce;
    }
  } else {
    // Leaving the local origin takes the local certificate and its password off the row.
    r.certificadoLocalTipo.reset();
    r.certificadoLocalCaminho.reset();
    r.certificadoLocalSenha.reset();
    r.certificadoLocalNonce.reset();
    r.certificadoLocalTitular.reset();
    r.certificadoLocalCnpj.reset();
    r.certificadoLocalValidade.reset();
  }
  r.pastaBackup = pastaBackup.trimmed();
  r.atualizadoEm = QDateTime::currentDateTime();
  return r;
}

std::optional<TerminalBalancaConfigModel> TerminalFormEstado::montarConfiguracaoBalanca(
    const ComputadorModel& original) const {
  // Without a model or profile there is no row to build. Salvamento reads none as leaving the
  // scale row as it is, so switching the scale off reaches only the terminal row.
  if (!balancaHabilitada || !balancaModeloId || !balancaPerfilId) return std::nullopt;
  TerminalBalancaConfigModel c;
  // An existing row keeps its id. A first one gets an id derived from the terminal's, for example
  // "tbc-t1" for terminal "t1", so building it twice before it is loaded gives the same id.
  c.id = configBalancaTerminal ? configBalancaTerminal->id : QStringLiteral("tbc-") + original.id;
  c.empresaId = original.empresaId;
  c.terminalId = original.id;
  c.modeloId = balancaModeloId;
  c.perfilComunicacaoId = balancaPerfilId;
  c.portaCom = balancaPorta.trimmed();
  // ordered_json keeps the keys in the order they are inserted, so equal settings give equal text,
  // starting for instance with {"baudRate":9600,"dataBits":8.
  nlohmann::ordered_json j;
  j["baudRate"] = balancaBaudRate;
  j["dataBits"] = balancaDataBits;
  j["paridade"] = balancaParidade.toStdString();
  j["stopBits"] = balancaStopBits;
  j["protocoloId"] = balancaProtocolo.toStdString();
  j["timeoutMs"] = balancaTimeoutMs;
  j["tipoConexao"] = balancaTipoConexao.toStdString();
  c.configuracaoAplicada = QString::fromStdString(j.dump());
  c.capturaAutomatica = true;
  c.habilitada = true;
  // The new model starts without the last test's result; it is carried over so that saving
  // settings doesn't erase it.
  if (configBalancaTerminal) {
    c.ultimoTesteEm = configBalancaTerminal->ultimoTesteEm;
    c.resultadoUltimoTeste = configBalancaTerminal->resultadoUltimoTeste;
  }
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}
