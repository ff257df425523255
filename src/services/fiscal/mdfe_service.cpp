/*
 * Reads MDF-e manifests from XML, creates them from typed data, and closes, cancels or removes
 * them, with an in-memory list beside the stored rows. The repository is worked on first and
 * lista_ is updated afterwards, under the mutex, so the lock is not held during database or
 * transmission work. Operations that write ask GuardaDeAcesso for permission before they do.
 * Closing and cancelling are handed to the transmission service, whose returned manifest then
 * replaces the one in the list.
 */
#include "services/fiscal/mdfe_service.h"

#include <libxml/tree.h>

#include <cmath>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/localidade_models.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/cidade_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/mdfe_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_xml_leitura.h"
#include "services/fiscal/mdfe_transmission_service.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

using fiscalleitura::filho;
using fiscalleitura::primeiroNoDocumento;

// An absent element and an empty one both give an empty string, so callers test for empty and do
// not tell the two apart.
QString txt(const xmlNode* pai, const char* nome) {
  return fiscalleitura::texto(filho(pai, QString::fromLatin1(nome))).value_or(QString()).trimmed();
}

// Accepts a decimal comma: "1234,56" is read as 1234.56. Text that is still no number, such as
// "1.234,56" with its two separators, gives 0, the same as an absent element.
double real(const xmlNode* pai, const char* nome) {
  QString t = txt(pai, nome);
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v : 0;
}

qint64 inteiro(const xmlNode* pai, const char* nome, qint64 padrao) {
  bool ok = false;
  const qint64 v = txt(pai, nome).toLongLong(&ok);
  return ok ? v : padrao;
}

// Every element of that name below `raiz`, in document order.
QList<const xmlNode*> todos(const xmlNode* raiz, const char* nome) {
  QList<const xmlNode*> lista;
  // A std::function is used because a lambda cannot call itself by name. The search also goes on
  // below an element that matched, so nested ones of the same name are listed too.
  std::function<void(const xmlNode*)> visitar = [&](const xmlNode* no) {
    for (const xmlNode* c = no ? no->children : nullptr; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(nome))) lista << c;
      visitar(c);
    }
  };
  visitar(raiz);
  return lista;
}

// Direct children only, in document order; a null parent gives an empty list, so loops over
// optional groups need no check.
QList<const xmlNode*> filhos(const xmlNode* pai, const char* nome) {
  QList<const xmlNode*> lista;
  for (const xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(nome))) lista << c;
  return lista;
}

// Lets an optional field say "not given" where txt would have left an empty string in it.
std::optional<QString> naoVazio(const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); }

// Translates the model's code into the name under which numbers are reserved. Anything other than
// "1" counts as the test environment, so an unexpected value does not use up a production number.
QString ambienteSerie(const QString& ambiente) {
  return ambiente == QLatin1String("1") ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
}

}  // namespace

MdfeService::MdfeService(Dependencias dependencias) : deps_(std::move(dependencias)) {}

MdfeService& MdfeService::instance() {
  static MdfeService servico({});
  return servico;
}

// Like the two getters below, prefers the injected dependency and otherwise asks the shared one on
// each call, so nothing is resolved when the singleton is built.
std::shared_ptr<Database> MdfeService::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

OutboxPort* MdfeService::outbox() const { return deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao(); }

MdfeTransmissionService& MdfeService::transmissao() const {
  return deps_.transmissao ? *deps_.transmissao : MdfeTransmissionService::instance();
}

// Returns a copy made under the lock; later changes to lista_ do not reach a caller who is still
// going through it.
QList<MdfeModel> MdfeService::manifestos() const {
  QMutexLocker trava(&mutex_);
  return lista_;
}

QList<MdfeModel> MdfeService::listarManifestos() {
  const QList<MdfeModel> lidos = MdfeRepository({database(), outbox()}).listar();
  QMutexLocker trava(&mutex_);
  // Replaces the whole list, so what lives only in memory, such as the insurance importarXml adds,
  // is gone after a reload.
  lista_ = lidos;
  return lidos;
}

// Manifests are matched by access key, not by id. A known one is replaced where it stands and
// keeps its position; a new one goes to the front.
void MdfeService::adicionarOuAtualizar(const MdfeModel& mdfe) {
  QMutexLocker trava(&mutex_);
  for (MdfeModel& m : lista_) {
    if (m.chaveAcesso == mdfe.chaveAcesso) {
      m = mdfe;
      return;
    }
  }
  lista_.prepend(mdfe);
}

// Only reads: neither the repository nor the list is touched. Unreadable XML or a missing infMDFe
// throws, while other missing elements leave empty or default values, so a file without a protocol
// still loads, as a draft.
MdfeModel MdfeService::parseXml(const QString& xml) {
  try {
    // The analysis owns the document and every xmlNode pointer below points into it, so it has to
    // live until the model is filled.
    const fiscalleitura::Analise analise = fiscalleitura::analisar(xml.toUtf8());
    if (!analise.doc) throw AppException(QStringLiteral("XML ilegível: ") + analise.erro);
    const xmlNode* raiz = xmlDocGetRootElement(analise.doc.get());
    const xmlNode* inf = primeiroNoDocumento(raiz, QStringLiteral("infMDFe"));
    if (!inf) throw AppException(QStringLiteral("Tag <infMDFe> não encontrada no arquivo XML."));
    MdfeModel m;
    // the authorisation: key, protocol, status and environment as the file has them
    const xmlNode* prot = primeiroNoDocumento(raiz, QStringLiteral("protMDFe"));
    const xmlNode* infProt = prot ? primeiroNoDocumento(prot, QStringLiteral("infProt")) : nullptr;
    // The key in the protocol has precedence. Without one it comes from the Id attribute, where
    // "MDFe" stands before the key and is cut off.
    QString chave = infProt ? txt(infProt, "chMDFe") : QString();
    if (chave.isEmpty()) {
      QString id = fiscalleitura::atributo(inf, "Id").value_or(QString()).trimmed();
      if (id.startsWith(QLatin1String("MDFe"))) id = id.mid(4);
      chave = mdfeCaracteres(id);
    }
    m.chaveAcesso = mdfeCaracteres(chave);
    const xmlNode* ide = filho(inf, QStringLiteral("ide"));
    // An absent or unreadable number becomes 1. The series gets its default only when the whole
    // ide group is missing; an ide without serie leaves it empty.
    m.numero = inteiro(ide, "nMDF", 1);
    m.serie = ide ? txt(ide, "serie") : QStringLiteral("1");
    m.ufCarregamento = txt(ide, "UFIni").toUpper();
    m.ufDescarregamento = txt(ide, "UFFim").toUpper();
    const QString tpAmb = txt(ide, "tpAmb");
    // A value other than 1 or 2 leaves the model's default in place. The protocol's tpAmb, read
    // further down, overrides this one.
    if (tpAmb == QLatin1String("1") || tpAmb == QLatin1String("2")) m.ambiente = tpAmb;
    const QString tpEmit = txt(ide, "tpEmit");
    if (!tpEmit.isEmpty()) m.tipoEmitente = tpEmit;
    const QString dhEmi = txt(ide, "dhEmi");
    const QDateTime emi = QDateTime::fromString(dhEmi, Qt::ISODate);
    // A time with an offset is turned into UTC, so 08:00:00-03:00 becomes 11:00. A time without
    // one is read as local and stays so. An invalid text leaves the date unset.
    if (emi.isValid()) m.dataEmissao = emi.timeSpec() == Qt::LocalTime ? emi : emi.toUTC();
    const xmlNode* carrega = filho(ide, QStringLiteral("infMunCarrega"));
    m.municipioCarregamentoIbge = txt(carrega, "cMunCarrega");
    m.municipioCarregamentoNome = txt(carrega, "xMunCarrega");
    for (const xmlNode* p : filhos(ide, "infPercurso")) {
      const QString uf = txt(p, "UFPer");
      if (!uf.isEmpty()) m.ufsPercurso << uf;
    }
    const xmlNode* emitente = filho(inf, QStringLiteral("emit"));
    m.emitenteCnpj = mdfeCaracteres(txt(emitente, "CNPJ"));
    m.emitenteNome = txt(emitente, "xNome");
    if (emitente) m.emitenteIe = txt(emitente, "IE");
    const xmlNode* rodo = primeiroNoDocumento(inf, QStringLiteral("rodo"));
    const xmlNode* veic = rodo ? primeiroNoDocumento(rodo, QStringLiteral("veicTracao")) : nullptr;
    m.veiculoTracao.placa = txt(veic, "placa");
    m.veiculoTracao.uf = veic ? txt(veic, "UF") : QString();
    if (rodo) {
      QString rntrc = txt(rodo, "RNTRC");
      // RNTRC may stand directly under rodo or inside a group of it, so the direct child is tried
      // first and then the whole subtree.
      if (rntrc.isEmpty())
        rntrc = fiscalleitura::texto(primeiroNoDocumento(rodo, QStringLiteral("RNTRC"))).value_or(QString()).trimmed();
      m.veiculoTracao.rntrc = naoVazio(rntrc);
    }
    for (const xmlNode* c : filhos(veic, "condutor")) m.condutores << MdfeCondutorModel(txt(c, "xNome"), txt(c, "CPF"));
    const xmlNode* tot = filho(inf, QStringLiteral("tot"));
    m.quantidadeNfe = inteiro(tot, "qNFe", 0);
    m.quantidadeCte = inteiro(tot, "qCTe", 0);
    // Rounded, not truncated, because binary fractions fall short: 0.29 * 100 is
    // 28.999999999999996, which a plain cast would turn into 28 cents.
    m.valorTotalCargaCentavos = static_cast<qint64>(std::llround(real(tot, "vCarga") * 100.0));
    m.pesoBrutoKg = real(tot, "qCarga");
    // pesoB is tried when qCarga is absent, unreadable or zero, which real() reports alike.
    if (m.pesoBrutoKg == 0) m.pesoBrutoKg = real(tot, "pesoB");
    for (const xmlNode* d : todos(inf, "infMunDescarga")) {
      MdfeDescarregamentoModel desc;
      desc.municipioIbge = txt(d, "cMunDescarga");
      desc.municipioNome = txt(d, "xMunDescarga");
      for (const xmlNode* n : filhos(d, "infNFe")) {
        MdfeDocumentoVinculadoModel doc;
        doc.tipoDocumento = QStringLiteral("NFE");
        doc.chaveAcesso = mdfeCaracteres(txt(n, "chNFe"));
        if (!doc.chaveAcesso.isEmpty()) desc.documentos << doc;
      }
      for (const xmlNode* c : filhos(d, "infCTe")) {
        MdfeDocumentoVinculadoModel doc;
        doc.tipoDocumento = QStringLiteral("CTE");
        doc.chaveAcesso = mdfeCaracteres(txt(c, "chCTe"));
        if (!doc.chaveAcesso.isEmpty()) desc.documentos << doc;
      }
      m.descarregamentos << desc;
    }
    if (const xmlNode* seg = primeiroNoDocumento(inf, QStringLiteral("seg"))) {
      MdfeSeguroModel s;
      s.seguradoraNome = txt(filho(seg, QStringLiteral("infSeg")), "xSeg");
      s.numeroApolice = txt(seg, "nApol");
      m.seguro = s;
    }
    // authorised only with the authority's protocol of authorisation (100)
    m.status = QStringLiteral("RASCUNHO");
    if (infProt) {
      // Code and reason are kept for a refusal too, but any code other than 100 leaves the status
      // at RASCUNHO and sets no protocol or authorisation date.
      const QString cStat = txt(infProt, "cStat");
      m.cstat = naoVazio(cStat);
      m.xmotivo = naoVazio(txt(infProt, "xMotivo"));
      const QString amb = txt(infProt, "tpAmb");
      if (amb == QLatin1String("1") || amb == QLatin1String("2")) m.ambiente = amb;
      if (cStat == QLatin1String("100")) {
        m.status = QStringLiteral("AUTORIZADO");
        m.protocoloAutorizacao = naoVazio(txt(infProt, "nProt"));
        const QDateTime rec = QDateTime::fromString(txt(infProt, "dhRecbto"), Qt::ISODate);
        if (rec.isValid()) m.dataAutorizacao = rec.toLocalTime();
      }
    }
    // The text is stored as received, whatever the status came out as.
    m.xmlAutorizado = xml;
    return m;
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("Erro ao parsear MDF-e: ") + QString::fromUtf8(e.what()));
    // Rethrows the same exception with its type intact, so the caller still gets the original
    // message; the catch is there only to log it.
    throw;
  }
}

MdfeModel MdfeService::importarXml(const QString& xml) {
  MdfeModel lido = parseXml(xml);
  // a manifest of the company kept from its file is one of its emissions
  const auto ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FISCAL_MDFE_EMIT"), .descricao = QStringLiteral("importar MDF-e")}, database());
  const MdfeRepository repo({database(), outbox()});
  if (!lido.chaveAcesso.isEmpty()) {
    if (const auto guardado = repo.obterPorChave(lido.chaveAcesso)) {
      // a closed or cancelled manifest keeps its state: the file is older than its events
      if (guardado->isEncerrado() || guardado->status == QLatin1String("CANCELADO")) {
        // The stored manifest is returned and the file's data is dropped, without an error to the
        // caller.
        adicionarOuAtualizar(*guardado);
        return *guardado;
      }
      // Taking over the id and the creation time ties the file's data to the row already stored
      // for this key, where the fresh id of the parsed model would make it another manifest.
      lido.id = guardado->id;
      lido.criadoEm = guardado->criadoEm;
    }
  }
  repo.salvar(lido);
  // Read back so that the list holds what the database has; the parsed model stands in if the row
  // is not found.
  const MdfeModel relido = repo.obterPorId(lido.id).value_or(lido);
  MdfeModel comSeguro = relido;
  comSeguro.seguro = lido.seguro;  // the insurance is shown, never stored
  adicionarOuAtualizar(comSeguro);
  return comSeguro;
}

// Creates the manifest as typed, in status EM_DIGITACAO and always in the test environment;
// nothing is transmitted here. Without a main company, empresaId stays empty and the number is
// reserved under an empty company id.
MdfeModel MdfeService::criarMdfeProprio(const MdfeProprioDados& d) {
  auto db = database();
  const std::optional<EmpresaModel> empresa = EmpresaRepository(db).getEmpresaPrincipal();
  MdfeModel m;
  m.empresaId = empresa ? std::optional<QString>(empresa->id) : std::nullopt;
  m.ambiente = QStringLiteral("2");
  m.serie = QStringLiteral("1");
  // Taken once, because both key calls below and the stored row have to use the same moment.
  m.dataEmissao = QDateTime::currentDateTime();
  m.ufCarregamento = d.ufCarregamento.trimmed().toUpper();
  m.ufDescarregamento = d.ufDescarregamento.trimmed().toUpper();
  const auto estado = BrasilLocalidades::obterEstadoPorSigla(m.ufCarregamento);
  const QString codigoUf = estado ? QString::number(estado->codigoIbge) : QStringLiteral("35");
  // the key is checked before a number of the series is spent on it
  FiscalChaveAcessoHelper::gerarChaveAcesso(d.emitenteCnpj, codigoUf, m.dataEmissao, QStringLiteral("58"), 1, m.serie,
                                            QStringLiteral("1"));
  const auto emissao = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FISCAL_MDFE_EMIT"), .descricao = QStringLiteral("emitir MDF-e")}, db);
  // The trial key and the permission check come before this line, so a bad CNPJ or a user without
  // the right does not cost a number. The series is kept apart by environment: "2" reserves under
  // HOMOLOGACAO.
  m.numero = FiscalSequenciaRepository(db).reservarProximoNumero(
      empresa ? empresa->id : QString(), ambienteSerie(m.ambiente), QStringLiteral("58"), m.serie);
  // Same inputs as the trial call, now with the reserved number in place of 1.
  m.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(
      d.emitenteCnpj, codigoUf, m.dataEmissao, QStringLiteral("58"), m.numero, m.serie, QStringLiteral("1"));
  m.emitenteCnpj = mdfeCaracteres(d.emitenteCnpj);
  m.emitenteNome = d.emitenteNome;
  // "abc-1234" is stored as "ABC1234".
  m.veiculoTracao.placa = d.placa.toUpper().remove(QLatin1Char('-'));
  m.veiculoTracao.uf = d.ufVeiculo.trimmed().toUpper();
  m.veiculoTracao.rntrc = d.rntrc;
  m.veiculoTracao.renavam = d.renavam;
  m.veiculoTracao.veiculoId = d.veiculoId;
  MdfeCondutorModel condutor(d.condutorNome, d.condutorCpf);
  condutor.motoristaId = d.motoristaId;
  m.condutores << condutor;
  // a town typed without its code takes the code of that name in that state, never another town's
  const CidadeRepository cidades(db);
  // A code that was given is used as it is, only trimmed. Otherwise the name is looked up together
  // with the state, because towns in different states share names. A blank name or one not found
  // gives an empty code and no error.
  const auto codigoDe = [&cidades](const std::optional<QString>& codigo, const QString& nome, const QString& uf) {
    if (codigo && !codigo->trimmed().isEmpty()) return codigo->trimmed();
    if (nome.trimmed().isEmpty()) return QString();
    const auto c = cidades.encontrarPorNomeEUf(nome.trimmed(), uf);
    return c && c->codigoIbge ? QString::number(*c->codigoIbge) : QString();
  };
  MdfeDescarregamentoModel desc;
  desc.municipioNome = d.municipioDescarregamentoNome.trimmed();
  desc.municipioIbge = codigoDe(d.municipioDescarregamentoIbge, desc.municipioNome, m.ufDescarregamento);
  for (const QString& chave : d.chavesNfe) {
    MdfeDocumentoVinculadoModel doc;
    doc.tipoDocumento = QStringLiteral("NFE");
    doc.chaveAcesso = chave;
    desc.documentos << doc;
  }
  // A manifest made here has a single unloading town with all the notes under it, so quantidadeNfe
  // below equals the number of its documents.
  m.descarregamentos << desc;
  m.municipioCarregamentoNome = d.municipioCarregamentoNome.value_or(QString()).trimmed();
  m.municipioCarregamentoIbge = codigoDe(d.municipioCarregamentoIbge, m.municipioCarregamentoNome, m.ufCarregamento);
  m.pesoBrutoKg = d.pesoBrutoKg;
  m.quantidadeNfe = d.chavesNfe.size();
  m.status = QStringLiteral("EM_DIGITACAO");
  m.ufsPercurso = d.ufsPercurso;
  m.valorTotalCargaCentavos = d.valorTotalCargaCentavos;
  const MdfeRepository repo({db, outbox()});
  repo.salvar(m);
  const auto relido = repo.obterPorId(m.id);
  // Only the row as read back enters the list and is returned. If it cannot be found the call
  // throws and the list stays unchanged.
  if (!relido) throw AppException(QStringLiteral("O MDF-e gravado não foi encontrado ao ser relido."));
  adicionarOuAtualizar(*relido);
  return *relido;
}

// Takes either the id or the access key, and the list is searched by both. An AppException goes on
// to the caller with its message; any other failure is logged and gives false. The list is changed
// only after the repository has deleted without an exception, so a failed removal stays visible.
bool MdfeService::remover(const QString& idOuChave) {
  const auto ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FISCAL_MDFE_EMIT"), .descricao = QStringLiteral("excluir MDF-e")}, database());
  try {
    MdfeRepository({database(), outbox()}).excluir(idOuChave);
  } catch (const AppException&) {
    throw;
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[MDF-e] Falha ao remover manifesto: ") + QString::fromUtf8(e.what()));
    return false;
  }
  QMutexLocker trava(&mutex_);
  lista_.erase(std::remove_if(lista_.begin(), lista_.end(),
                              [&](const MdfeModel& m) { return m.id == idOuChave || m.chaveAcesso == idOuChave; }),
               lista_.end());
  return true;
}

// An unknown manifest comes back as a result with a message, while a missing certificate or main
// company throws, so callers have to handle both.
MdfeService::Resultado MdfeService::encerrarMdfe(const QString& chave, const QString& municipioNome,
                                                 const QString& uf) {
  // closing the trip's manifest is an event of its emitter
  const auto ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FISCAL_MDFE_EMIT"), .descricao = QStringLiteral("encerrar MDF-e")}, database());
  const auto mdfe = MdfeRepository({database(), outbox()}).obterPorChave(chave);
  if (!mdfe) return {false, QStringLiteral("MDF-e não encontrado no banco de dados.")};
  const auto empresa = EmpresaRepository(database()).getEmpresaPrincipal();
  const auto certificado =
      empresa ? CertificadoDigitalRepository(database()).getPorEmpresaId(empresa->id) : std::nullopt;
  if (!certificado) throw AppException(QStringLiteral("Certificado digital não configurado."));
  const MdfeResultadoTransmissao r = transmissao().encerrarMdfe(*certificado, *mdfe, municipioNome, uf);
  if (r.sucesso && r.mdfe) adicionarOuAtualizar(*r.mdfe);
  // Success needs the updated manifest as well as the flag: a result with sucesso but no mdfe is
  // reported as false, and the list keeps its old entry.
  return {r.sucesso && r.mdfe, r.mensagem.value_or(QString())};
}

// Follows the same path as encerrarMdfe but asks for the right to cancel, FISCAL_CANCEL, so a user
// allowed to emit is not thereby allowed to cancel.
MdfeService::Resultado MdfeService::cancelarMdfe(const QString& chave) {
  const auto ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FISCAL_CANCEL"), .descricao = QStringLiteral("cancelar documentos fiscais")},
      database());
  const auto mdfe = MdfeRepository({database(), outbox()}).obterPorChave(chave);
  if (!mdfe) return {false, QStringLiteral("MDF-e não encontrado no banco de dados.")};
  const auto empresa = EmpresaRepository(database()).getEmpresaPrincipal();
  const auto certificado =
      empresa ? CertificadoDigitalRepository(database()).getPorEmpresaId(empresa->id) : std::nullopt;
  if (!certificado) throw AppException(QStringLiteral("Certificado digital não configurado."));
  const MdfeResultadoTransmissao r = transmissao().cancelarMdfe(*certificado, *mdfe);
  if (r.sucesso && r.mdfe) adicionarOuAtualizar(*r.mdfe);
  return {r.sucesso && r.mdfe, r.mensagem.value_or(QString())};
}
