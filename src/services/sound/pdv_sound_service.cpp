/*
 * Maps point-of-sale events to short sounds and keeps this machine's choices in QSettings. Static
 * tables give the default events, the sound profiles and the alternative ids; loading overlays the
 * stored keys on an in-memory event list, which playback and the getters then read. To play, a
 * sound id is normalised, a volume is worked out, and a WAV image comes from the cache, an asset
 * file or a synthesised tone before going to the output. Setters change memory first, emit
 * changed(), then write the store. Playback before inicializar uses the built-in defaults.
 */
#include "services/sound/pdv_sound_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <vector>
#include "core/utils/log.h"
#include "platform/audio_output.h"
#include "services/sound/pdv_wav.h"

namespace {

// Must equal the id of the silent row in the profile table and the target of the "desativado"
// aliases. Playback compares against it after normalisation, so every alias of silence is caught
// by one test.
const QString kSilencioso = QStringLiteral("silencioso_desativado");
const QString kChaveAtivos = QStringLiteral("pdv_sounds_global_enabled");
const QString kChaveVolume = QStringLiteral("pdv_sounds_global_volume");

// Builds the per-event key, for example "venda_cancelada" with "vol" gives
// "pdv_sound_ev_venda_cancelada_vol". The suffixes in use are "ativo", "som" and "vol"; load,
// save, check and restore must agree on them, or a stored choice is no longer found.
QString chaveEvento(const QString& id, const char* sufixo) {
  return QStringLiteral("pdv_sound_ev_") + id + QLatin1Char('_') + QLatin1String(sufixo);
}

// Preference values read strictly: a value of another type is refused, not guessed.
bool lerBool(const QVariant& v, const QString& chave) {
  // Some QSettings backends, such as INI files, hand a stored bool back as the text "true" or
  // "false", so both forms have to be accepted. Text such as "1" or "yes" is refused.
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const QString t = v.toString().trimmed().toLower();
  if (v.typeId() == QMetaType::QString && (t == QLatin1String("true") || t == QLatin1String("false")))
    return t == QLatin1String("true");
  // carregar catches this, so one bad value abandons the whole load. The key in the message tells
  // the user which preference to look at.
  throw std::runtime_error(("valor inválido em " + chave).toStdString());
}

// Accepts a stored number or its text form, with surrounding spaces trimmed. No range is checked
// here: a stored 3.0 is returned as 3.0, and the clamp comes at playback.
double lerReal(const QVariant& v, const QString& chave) {
  bool ok = false;
  double d = 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
    d = v.toDouble(&ok);
  else if (v.typeId() == QMetaType::QString)
    d = v.toString().trimmed().toDouble(&ok);
  // Qt parses texts such as "inf" and "nan" successfully, so ok alone is not enough. A NaN volume
  // would pass through std::clamp unchanged.
  if (!ok || !std::isfinite(d)) throw std::runtime_error(("valor inválido em " + chave).toStdString());
  return d;
}

// Text only, with no conversion. An INI value holding an unquoted comma is read back as a string
// list, for example, and is refused here.
QString lerTexto(const QVariant& v, const QString& chave) {
  if (v.typeId() != QMetaType::QString) throw std::runtime_error(("valor inválido em " + chave).toStdString());
  return v.toString();
}

// Compile-time form of a default event; eventosPadrao turns each row into a PdvSoundEventConfig.
// The strings are UTF-8 literals, so they must be converted with fromUtf8 to keep the accents.
struct LinhaEvento {
  const char* id;
  const char* titulo;
  PdvSoundCategory categoria;
  // Id of a row in the profile table. An id that matches no row would play the first profile
  // instead.
  const char* somPadrao;
  const char* icone;
  // Written as 0xRRGGBB without alpha. QColor::fromRgb ignores the alpha part and yields an opaque
  // colour, so the missing top byte does no harm.
  QRgb cor;
  QRgb corFundo;
  const char* descricao;
};

using C = PdvSoundCategory;
const LinhaEvento kEventos[] = {
    {"prod_adicionado", "Leitura com Sucesso", C::produtos, "dois_tons_ascendentes", "check_circle_rounded", 0x16A34A,
     0xDCFCE7, "Toca um beep confirmatório ao bipar ou adicionar um produto ao carrinho."},
    {"prod_nao_encontrado", "Produto Não Encontrado", C::produtos, "dois_bips_graves", "cancel_rounded", 0xDC2626,
     0xFEE2E2, "Toca um alerta quando o produto ou etiqueta de balança não for localizado."},
    {"prod_codigo_invalido", "Código Inválido", C::produtos, "erro_curto", "warning_amber_rounded", 0xD97706, 0xFEF3C7,
     "Toca um alerta ao digitar ou bipar um código inválido ou corrompido."},
    {"prod_balanca_lida", "Peso da Balança Lido", C::produtos, "dois_bips_confirmacao", "scale_rounded", 0x2563EB,
     0xEFF6FF, "Toca um som de confirmação quando o peso da balança for lido com sucesso."},
    {"prod_busca_manual", "Produto Adicionado por Busca", C::produtos, "bip_simples_suave", "view_week_rounded",
     0x0284C7, 0xEEF4FF, "Toca um som suave quando o produto for adicionado via pesquisa manual (F2/F1)."},
    {"prod_sem_estoque", "Produto Sem Estoque", C::produtos, "aviso_atencao", "inventory_2_outlined", 0xEA580C,
     0xFFF7ED, "Toca um alerta de aviso quando a operação exigir controle de estoque."},
    {"prod_etiqueta_invalida", "Etiqueta de Balança Inválida", C::produtos, "tom_invertido", "qr_code_2_rounded",
     0xE11D1D, 0xFFE4E6, "Toca um alerta quando a etiqueta de balança estiver fora do padrão ou truncada."},
    {"venda_finalizada", "Venda Finalizada", C::vendasCaixa, "confirmacao_conclusao", "shopping_bag_rounded", 0x16A34A,
     0xDCFCE7, "Toca um som comemorativo ao concluir e registrar a venda com sucesso."},
    {"pag_adicionado", "Pagamento Adicionado", C::vendasCaixa, "bip_simples_curto", "credit_card_rounded", 0x2563EB,
     0xEFF6FF, "Toca um som confirmatório ao adicionar uma forma de pagamento ao cupom."},
    {"venda_troco_efetuado", "Troco Efetuado", C::vendasCaixa, "dois_bips_confirmacao", "attach_money_rounded",
     0x0E3893, 0xCFF8DE, "Toca um som quando o troco for calculado e exibido em tela."},
    {"venda_suspensa", "Venda Suspensa", C::vendasCaixa, "aviso_atencao", "pause_circle_filled_rounded", 0xD97706,
     0xFEF3C7, "Toca um som suave ao suspender a venda atual para atender outro cliente."},
    {"venda_recuperada", "Venda Recuperada", C::vendasCaixa, "dois_tons_ascendentes", "play_circle_fill_rounded",
     0x2563EB, 0xEFF6FF, "Toca um som ao reabrir e retomar uma venda que estava suspensa."},
    {"venda_item_cancelado", "Cancelamento de Item", C::vendasCaixa, "tom_descendente", "remove_circle_rounded",
     0xEA580C, 0xFFF7ED, "Toca um som de aviso ao cancelar um item do carrinho."},
    {"venda_cancelada", "Cancelamento de Venda", C::vendasCaixa, "dois_bips_graves", "delete_forever_rounded", 0xDC2626,
     0xFEE2E2, "Toca um som de aviso ao cancelar a venda completa."},
    {"venda_falha_finalizacao", "Falha na Finalização", C::vendasCaixa, "alerta_critico", "error_rounded", 0xDC2626,
     0xFEE2E2, "Toca um alerta crítico caso ocorra falha de gravação ao concluir a venda."},
    {"caixa_aberto", "Caixa Aberto", C::vendasCaixa, "dois_tons_ascendentes", "lock_open_rounded", 0x16A34A, 0xDCFCE7,
     "Toca uma confirmação alegre ao abrir o turno do caixa."},
    {"caixa_fechado", "Caixa Fechado", C::vendasCaixa, "confirmacao_conclusao", "lock_rounded", 0x475569, 0xF1F5F9,
     "Toca uma confirmação de conclusão ao fechar o turno do caixa."},
    {"caixa_sangria", "Sangria Confirmada", C::vendasCaixa, "dois_bips_confirmacao", "arrow_upward_rounded", 0x2563EB,
     0xEFF6FF, "Toca um bip duplo ao registrar retirada de dinheiro do caixa."},
    {"caixa_suprimento", "Suprimento Confirmado", C::vendasCaixa, "dois_bips_confirmacao", "arrow_downward_rounded",
     0x16A34A, 0xDCFCE7, "Toca um bip duplo ao registrar entrada de troco no caixa."},
    {"caixa_erro_operacao", "Erro de Operação Financeira", C::vendasCaixa, "alerta_critico", "gpp_bad_rounded",
     0xDC2626, 0xFEE2E2, "Toca um alerta em inconsistências financeiras de caixa."},
    {"pag_aprovado", "Pagamento Aprovado (TEF/Cartão)", C::pagamentos, "confirmacao_conclusao",
     "check_circle_outline_rounded", 0x16A34A, 0xDCFCE7,
     "Toca um som após confirmação e aprovação da maquininha ou TEF."},
    {"pag_recusado", "Pagamento Recusado", C::pagamentos, "dois_bips_graves", "highlight_off_rounded", 0xDC2626,
     0xFEE2E2, "Toca um tom grave de recusa quando a transação for negada."},
    {"pag_falha_comunicacao", "Falha de Comunicação com Terminal", C::pagamentos, "alerta_critico", "wifi_off_rounded",
     0xEA580C, 0xFFF7ED, "Toca um alerta caso haja perda de conexão com a maquininha ou pinpad."},
    {"pag_cancelado", "Pagamento Cancelado ou Estornado", C::pagamentos, "tom_descendente", "replay_rounded", 0x64748B,
     0xF1F5F9, "Toca um som quando um pagamento for desfeito ou cancelado no PDV."},
    {"fiscal_nfce_autorizada", "NFC-e Autorizada", C::fiscal, "confirmacao_conclusao", "verified_rounded", 0x16A34A,
     0xDCFCE7, "Toca um som positivo ao receber autorização de uso emitida pela SEFAZ."},
    {"fiscal_nfce_rejeitada", "NFC-e Rejeitada", C::fiscal, "alerta_critico", "report_problem_rounded", 0xDC2626,
     0xFEE2E2, "Toca um alerta crítico imediato caso a SEFAZ retorne rejeição de nota."},
    {"fiscal_erro_comunicacao", "Erro de Comunicação Fiscal", C::fiscal, "dois_bips_graves", "cloud_off_rounded",
     0xEA580C, 0xFFF7ED, "Toca um alerta quando houver timeout ou indisponibilidade na SEFAZ."},
    {"fiscal_emissao_contingencia", "Emissão em Contingência", C::fiscal, "aviso_atencao", "shield_outlined", 0xD97706,
     0xFEF3C7, "Toca um aviso de atenção quando a emissão entrar em contingência offline."},
};

// The first row doubles as the fallback for unknown ids in perfil, so moving another row to the
// top changes what an unknown sound plays. The silent row has an empty file name, which keeps it
// out of the read-ahead in prepararSaida.
QList<PdvSoundProfile> construirPerfis() {
  struct L {
    const char *id, *nome, *arquivo;
    int ms;
    // cat decides which option list shows the sound: "sucesso" and "conclusao" go to the success
    // list, "erro" and "aviso" to the error list. With another value a row appears in neither,
    // except the silent one, which is recognised by its id and offered in both.
    const char *cat, *desc;
  };
  const L linhas[] = {
      {"bip_simples_curto", "Bip Simples Curto", "scanner_zebra.wav", 38, "sucesso",
       "Bip clássico e veloz de leitor a laser comercial (38ms)"},
      {"bip_simples_suave", "Bip Simples Suave", "scanner_soft.wav", 40, "sucesso",
       "Tom harmônico suave e discreto para farmácias e boutiques (40ms)"},
      {"dois_bips_confirmacao", "Dois Bips de Confirmação", "beep_confirmation_double.wav", 54, "sucesso",
       "Duplo bip rápido de validação operacional (54ms)"},
      {"dois_tons_ascendentes", "Dois Tons Ascendentes", "scanner_double_positive.wav", 53, "sucesso",
       "Validação dinâmica positiva com intervalo ascendente (53ms)"},
      {"confirmacao_conclusao", "Tri-tom de Conclusão", "sale_completed_tritone.wav", 92, "conclusao",
       "Toque harmônico de finalização e sucesso (92ms)"},
      {"sino_caixa", "Sino de Caixa Registradora", "cash_register_ding.wav", 85, "conclusao",
       "Ding percussivo com ressonância metálica de caixa (85ms)"},
      {"aviso_atencao", "Aviso de Atenção", "attention_warning.wav", 66, "aviso",
       "Alerta suave de aviso para o operador (66ms)"},
      {"dois_bips_graves", "Dois Bips Graves (Rejeição)", "error_zebra_double.wav", 106, "erro",
       "Padrão clássico de rejeição de leitor Zebra / Motorola (106ms)"},
      {"erro_curto", "Erro Curto", "error_single_low.wav", 55, "erro",
       "Pulso staccato grave único e seco estilo Honeywell (55ms)"},
      {"erro_duplo", "Erro Duplo Rápido", "error_double_low.wav", 94, "erro",
       "Dois bips baixos e objetivos para o operador (94ms)"},
      {"alerta_critico", "Alerta Crítico", "error_triple_datalogic.wav", 118, "erro",
       "Sequência de três bips rápidos de advertência Datalogic (118ms)"},
      {"buzzer_checkout", "Buzzer de Checkout", "error_buzzer_short.wav", 68, "erro",
       "Buzzer piezoelétrico seco com harmônicos nítidos Elgin / Bematech (68ms)"},
      {"tom_descendente", "Tom Descendente de Falha", "error_descending_drop.wav", 75, "erro",
       "Queda rápida de frequência High-to-Low (75ms)"},
      {"tom_invertido", "Tom Invertido (Prefixo Inválido)", "error_invert_tone.wav", 70, "erro",
       "Transição rápida staccato Agudo-Grave (70ms)"},
      {"pixabay_scanner", "Pixabay: Bip Leitor de Supermercado", "pixabay_scanner_fast.wav", 120, "sucesso",
       "Bip autêntico de leitor de código de barras comercial (120ms)"},
      {"pixabay_scanner_curto", "Pixabay: Bip Curto Estalado", "pixabay_scanner_crisp.wav", 110, "sucesso",
       "Pulso staccato ultrarrápido para alta cadência de leitura (110ms)"},
      {"pixabay_digital_checkout", "Pixabay: Bip Checkout Digital", "pixabay_digital_checkout.wav", 340, "sucesso",
       "Bip digital moderno de checkout de autosserviço (340ms)"},
      {"pixabay_double_beep", "Pixabay: Bip Duplo Balança", "pixabay_double_beep.wav", 310, "sucesso",
       "Dois bips confirmatórios para leitura de balança ou pesagem (310ms)"},
      {"pixabay_leitura_nfc", "Pixabay: Leitura NFC / Cartão", "pixabay_nfc_wave.wav", 270, "sucesso",
       "Onda sonora de proximidade para cartão por aproximação (270ms)"},
      {"pixabay_botao_clique", "Pixabay: Clique de Botão Suave", "pixabay_button_soft.wav", 120, "sucesso",
       "Feedback mecânico para botões e atalhos de teclado (120ms)"},
      {"pixabay_venda_finalizada", "Pixabay: Conclusão de Venda", "pixabay_sale_completed.wav", 380, "conclusao",
       "Toque harmônico moderno de finalização de venda (380ms)"},
      {"pixabay_pagamento_aprovado", "Pixabay: Pagamento Aprovado", "pixabay_payment_approved.wav", 500, "conclusao",
       "Acorde de conquista e aprovação de cartão/PIX (500ms)"},
      {"pixabay_gaveta_caixa", "Pixabay: Alerta de Gaveta / Sangria", "pixabay_drawer_alert.wav", 290, "aviso",
       "Sinal sonoro para abertura de gaveta, sangria e suprimento (290ms)"},
      {"pixabay_aviso_atencao", "Pixabay: Aviso de Atenção", "pixabay_warning_beep.wav", 400, "aviso",
       "Tom de aviso e atenção para o operador de caixa (400ms)"},
      {"pixabay_item_nao_encontrado", "Pixabay: Item Não Encontrado", "pixabay_wrong_item.wav", 350, "erro",
       "Bip característico de rejeição ou resposta incorreta (350ms)"},
      {"pixabay_alerta_erro", "Pixabay: Alerta Crítico de Erro", "pixabay_error_alert.wav", 380, "erro",
       "Tom staccato de erro operacional ou cancelamento (380ms)"},
      {"pixabay_acao_bloqueada", "Pixabay: Ação Não Permitida", "pixabay_action_blocked.wav", 360, "erro",
       "Tom de bloqueio ou ação desabilitada no PDV (360ms)"},
      {"silencioso_desativado", "Silencioso (Desativado)", "", 0, "mudo", "Não emite som para esta operação"},
  };
  QList<PdvSoundProfile> out;
  for (const L& l : linhas)
    out.append({QString::fromUtf8(l.id), QString::fromUtf8(l.nome), QString::fromUtf8(l.desc),
                QString::fromUtf8(l.arquivo), l.ms, QString::fromUtf8(l.cat)});
  return out;
}

// Inverts the table below from "profile, its other names" to "other name, profile". Lookup is a
// single hop, so each target must itself be a profile id, never another alias. An alias such as
// "scanner_zebra" leads to "bip_simples_curto".
QHash<QString, QString> construirAliases() {
  const std::vector<std::pair<const char*, std::vector<const char*>>> linhas = {
      {"bip_simples_curto", {"scanner_zebra", "sucesso_beep_padrao"}},
      {"bip_simples_suave", {"scanner_soft", "sucesso_beep_suave"}},
      {"dois_bips_confirmacao", {"beep_confirmation_double"}},
      {"dois_tons_ascendentes", {"scanner_double_positive", "sucesso_positivo_duplo"}},
      {"confirmacao_conclusao",
       {"sale_completed_tritone", "windows_aviso", "windows_erro", "erro_windows", "erro_windows_stop",
        "erro_windows_hardware", "sucesso_windows_ding"}},
      {"sino_caixa", {"cash_register_ding", "sucesso_caixa_registradora"}},
      {"aviso_atencao", {"attention_warning"}},
      {"dois_bips_graves", {"error_zebra_double", "erro_beep_duplo", "beep_duplo"}},
      {"erro_curto", {"error_single_low", "erro_single_low", "beep_grave"}},
      {"erro_duplo", {"error_double_low", "erro_double_low"}},
      {"alerta_critico", {"error_triple_datalogic", "erro_triple_datalogic", "erro_triplo_alerta", "beep_agudo"}},
      {"buzzer_checkout", {"error_buzzer_short", "erro_buzzer_short", "erro_buzzer_grave"}},
      {"tom_descendente", {"error_descending_drop", "erro_descending_drop", "erro_tom_descendente"}},
      {"tom_invertido", {"error_invert_tone", "erro_invert_tone", "erro_soft_chord"}},
      {"silencioso_desativado", {"desativado", "sucesso_desativado", "erro_desativado"}},
      {"pixabay_scanner", {"pixabay_scanner_fast", "pixabay_scanner_beep"}},
      {"pixabay_scanner_curto", {"pixabay_scanner_crisp", "pixabay_scanner_short"}},
      {"pixabay_venda_finalizada", {"pixabay_sale_completed"}},
      {"pixabay_pagamento_aprovado", {"pixabay_payment_approved"}},
      {"pixabay_item_nao_encontrado", {"pixabay_wrong_item"}},
      {"pixabay_alerta_erro", {"pixabay_error_alert"}},
      {"pixabay_aviso_atencao", {"pixabay_warning_beep"}},
      {"pixabay_acao_bloqueada", {"pixabay_action_blocked"}},
      {"pixabay_botao_clique", {"pixabay_button_soft"}},
      {"pixabay_leitura_nfc", {"pixabay_nfc_wave"}},
      {"pixabay_gaveta_caixa", {"pixabay_drawer_alert"}},
  };
  // QHash::insert replaces an existing key, so an alias listed under two profiles would end up
  // with the later one.
  QHash<QString, QString> out;
  for (const auto& [alvo, origens] : linhas)
    for (const char* o : origens) out.insert(QString::fromLatin1(o), QString::fromLatin1(alvo));
  return out;
}

}  // namespace

// The instance is created on the first call and never deleted, so neither the service nor its
// output is torn down during static destruction, when the Qt application object may already be
// gone.
PdvSoundService& PdvSoundService::instance() {
  static PdvSoundService* service = new PdvSoundService(AudioOutput::sistema());  // lives to the process's end
  return *service;
}

// The event list is filled with defaults here and keeps the same ids in the same order from then
// on. saida may be null: settings still work, and each use of the output tests the pointer first.
PdvSoundService::PdvSoundService(std::unique_ptr<AudioOutput> saida, QObject* parent)
    : QObject(parent), saida_(std::move(saida)), eventos_(eventosPadrao()) {}

// Defined here rather than in the header because the header only forward-declares AudioOutput, and
// unique_ptr needs the complete type to delete it.
PdvSoundService::~PdvSoundService() = default;

// Built once on first use and not changed afterwards, so the references handed out by perfil stay
// valid for as long as the list lives.
const QList<PdvSoundProfile>& PdvSoundService::perfis() {
  static const QList<PdvSoundProfile> lista = construirPerfis();
  return lista;
}

// Matches the exact id and does not resolve aliases. Callers holding a stored or configured id
// must pass it through normalizarTipo first: "scanner_soft" unnormalised would yield the first
// profile, not "bip_simples_suave".
const PdvSoundProfile& PdvSoundService::perfil(const QString& id) {
  const auto& lista = perfis();
  for (const PdvSoundProfile& p : lista)
    if (p.id == id) return p;
  return lista.first();
}

QList<PdvSoundEventConfig> PdvSoundService::eventosPadrao() {
  QList<PdvSoundEventConfig> out;
  for (const LinhaEvento& l : kEventos) {
    PdvSoundEventConfig e;
    e.id = QString::fromUtf8(l.id);
    e.titulo = QString::fromUtf8(l.titulo);
    e.descricao = QString::fromUtf8(l.descricao);
    e.categoria = l.categoria;
    e.icone = QString::fromUtf8(l.icone);
    e.cor = QColor::fromRgb(l.cor);
    e.corFundo = QColor::fromRgb(l.corFundo);
    e.somPadrao = QString::fromUtf8(l.somPadrao);
    // The chosen sound starts equal to the default. somPadrao is left alone by the setters, so
    // restaurarPadroes can copy it back later.
    e.somId = e.somPadrao;
    out.append(e);
  }
  return out;
}

// An id with no alias comes back unchanged, whether it is a profile id or unknown. Applying the
// function twice therefore gives the same result as applying it once.
QString PdvSoundService::normalizarTipo(const QString& tipo) {
  static const QHash<QString, QString> aliases = construirAliases();
  return aliases.value(tipo, tipo);
}

// Two options carry an alias instead of the profile id: silence becomes "sucesso_desativado" and
// the first beep "sucesso_beep_padrao". normalizarTipo maps both back to their profiles, so an
// option id can be passed straight to tocarPerfil.
QList<PdvSoundOption> PdvSoundService::opcoesSonsSucesso() {
  QList<PdvSoundOption> out;
  for (const PdvSoundProfile& p : perfis()) {
    if (p.id == kSilencioso)
      out.append({QStringLiteral("sucesso_desativado"), p.nome});
    else if (p.categoria == QLatin1String("sucesso") || p.categoria == QLatin1String("conclusao"))
      out.append({p.id == QLatin1String("bip_simples_curto") ? QStringLiteral("sucesso_beep_padrao") : p.id, p.nome});
  }
  return out;
}

// Counterpart of the success list. The aliases "erro_desativado" and "erro_beep_duplo" matter here
// because tocarErroLeitura compares against those exact texts before any normalisation.
QList<PdvSoundOption> PdvSoundService::opcoesSonsErro() {
  QList<PdvSoundOption> out;
  for (const PdvSoundProfile& p : perfis()) {
    if (p.id == kSilencioso)
      out.append({QStringLiteral("erro_desativado"), p.nome});
    else if (p.categoria == QLatin1String("erro") || p.categoria == QLatin1String("aviso"))
      out.append({p.id == QLatin1String("dois_bips_graves") ? QStringLiteral("erro_beep_duplo") : p.id, p.nome});
  }
  return out;
}

// Returns -1 for an unknown event. Callers treat that as nothing to do, so a mistyped event id is
// silent and saves nothing.
int PdvSoundService::indiceDe(const QString& id) const {
  for (int i = 0; i < eventos_.size(); ++i)
    if (eventos_[i].id == id) return i;
  return -1;
}

// Hands out a copy; editing it does not change the service. Changes go through
// salvarConfiguracaoEvento.
std::optional<PdvSoundEventConfig> PdvSoundService::evento(const QString& id) const {
  const int i = indiceDe(id);
  if (i < 0) return std::nullopt;
  return eventos_[i];
}

QList<PdvSoundEventConfig> PdvSoundService::eventosPorCategoria(PdvSoundCategory categoria) const {
  QList<PdvSoundEventConfig> out;
  for (const PdvSoundEventConfig& e : eventos_)
    if (e.categoria == categoria) out.append(e);
  return out;
}

void PdvSoundService::inicializar(std::function<void(const QString&)> onError) {
  // The flag is set only at the end of a successful load, by this method or by recarregar. After a
  // failed load a further call therefore tries again.
  if (inicializado_) return;
  carregar(false, onError);
}

// The output is prepared on each call, while the files are read only on the first. Read-ahead
// fills the cache for volume 1.0 alone; a sound at another volume is still built the first time it
// plays.
void PdvSoundService::prepararSaida() {
  if (saida_) saida_->preparar();
  // the sound files read ahead of the first sale, not during the login's start-up
  if (!sonsLidos_) {
    sonsLidos_ = true;
    for (const PdvSoundProfile& p : perfis())
      if (!p.arquivo.isEmpty()) bufferDe(p.id, 1.0);
  }
}

// Runs on every call, unlike inicializar. A key absent from the store leaves the value in memory
// as it is rather than resetting it to the default.
void PdvSoundService::recarregar(std::function<void(const QString&)> onError) { carregar(true, onError); }

// Reads everything into locals, then commits. If the stored global volume is "abc", lerReal
// throws, none of the assignments below run, changed() is not emitted and onError receives "valor
// inválido em pdv_sounds_global_volume".
void PdvSoundService::carregar(bool recarregando, const std::function<void(const QString&)>& onError) {
  try {
    // read into a copy: a bad value leaves every setting as it was
    QSettings prefs;
    bool ativos = sonsAtivos_;
    double volume = volumeGlobal_;
    // Before the first successful load the two global settings start from their defaults; later
    // loads start from the values in use.
    if (!recarregando && !inicializado_) {
      ativos = true;
      volume = 1.0;
    }
    if (prefs.contains(kChaveAtivos)) ativos = lerBool(prefs.value(kChaveAtivos), kChaveAtivos);
    if (prefs.contains(kChaveVolume)) volume = lerReal(prefs.value(kChaveVolume), kChaveVolume);
    // Overlays the stored keys on a copy of the current events, so titles, colours and default
    // sounds stay, and an event with no keys keeps its settings.
    QList<PdvSoundEventConfig> eventos = eventos_;
    for (PdvSoundEventConfig& e : eventos) {
      const QString a = chaveEvento(e.id, "ativo"), s = chaveEvento(e.id, "som"), v = chaveEvento(e.id, "vol");
      if (prefs.contains(a)) e.ativo = lerBool(prefs.value(a), a);
      // The id is kept as stored, alias or not, and is not checked against the profiles.
      // Normalisation happens when the sound is played or compared.
      if (prefs.contains(s)) e.somId = lerTexto(prefs.value(s), s);
      if (prefs.contains(v)) e.volume = lerReal(prefs.value(v), v);
    }
    // From here on nothing reads a preference, so the three settings change together or not at
    // all.
    sonsAtivos_ = ativos;
    volumeGlobal_ = volume;
    eventos_ = eventos;
    if (!keepAliveIniciado_ && saida_ && saida_->disponivel()) {
      // made when the device opens (after the login): 4.8 MB the login has no use for
      saida_->manterAbertoAoAbrir(&PdvWav::keepAliveWav);
      // Keeps later reloads from registering the generator again. While there is no available
      // output the flag stays false, so the next reload makes another attempt.
      keepAliveIniciado_ = true;
    }
    // Set before the signal, so a slot that asks inicializado() already sees true.
    inicializado_ = true;
    emit changed();
  } catch (const std::exception& e) {
    const QString erro = QString::fromUtf8(e.what());
    Log::error(QStringLiteral("[PdvSoundService] Erro ao carregar preferências de áudio: ") + erro);
    if (onError) onError(erro);
  }
}

// Silent when the master switch is off, the event is unknown or disabled, its sound is the silent
// one, or the resulting volume is practically zero.
void PdvSoundService::tocarEvento(const QString& eventoId) {
  if (!sonsAtivos_) return;
  const int i = indiceDe(eventoId);
  if (i < 0) return;
  const PdvSoundEventConfig& e = eventos_[i];
  const QString t = normalizarTipo(e.somId);
  if (!e.ativo || t == kSilencioso) return;
  // The two volumes multiply: global 0.5 and event 0.4 give 0.2. The clamp also covers stored
  // values outside 0 to 1, which loading lets through.
  const double v = std::clamp(volumeGlobal_ * e.volume, 0.0, 1.0);
  if (v <= 0.001 || !saida_) return;
  // exactly v: the global volume is already in it
  saida_->tocar(bufferDe(t, v));
}

// Plays a sound by id, outside any event. The master switch is not consulted here, so a caller
// that must respect it has to test sonsAtivos() itself.
void PdvSoundService::tocarPerfil(const QString& tipo, double volume, bool volumeDireto) {
  const QString t = normalizarTipo(tipo);
  if (t == kSilencioso) return;
  // Two scales. Normally the request is multiplied by the global volume, so 0.8 with a global 0.5
  // gives 0.4. With volumeDireto the global volume is ignored and the sound is kept audible: 0.3
  // is raised to 0.5, while 0.05 or less becomes 0.85.
  double v = 0;
  if (!volumeDireto)
    v = std::clamp(volume * volumeGlobal_, 0.0, 1.0);
  else
    v = volume > 0.05 ? std::clamp(volume, 0.5, 1.0) : 0.85;
  if (v <= 0.001 || !saida_) return;
  saida_->tocar(bufferDe(t, v));
}

// Chooses between this terminal's "prod_nao_encontrado" event and the tone passed in. The event
// path obeys the master switch, the event's own switch and both volumes; the direct path at the
// end obeys none of them and plays at full volume.
void PdvSoundService::tocarErroLeitura(const QString& tipo) {
  if (tipo == QLatin1String("erro_desativado") || tipo == kSilencioso) {
    // "disabled" in the company settings is silent unless this terminal chose its own sound
    QSettings prefs;
    // The mere presence of a "som" or "ativo" key counts as the terminal's own choice; a stored
    // volume alone does not. tocarEvento then applies that choice, so a stored "ativo" of false
    // still means silence.
    if (!prefs.contains(chaveEvento(QStringLiteral("prod_nao_encontrado"), "som")) &&
        !prefs.contains(chaveEvento(QStringLiteral("prod_nao_encontrado"), "ativo")))
      return;
    tocarEvento(QStringLiteral("prod_nao_encontrado"));
    return;
  }
  // An empty tone and "erro_beep_duplo", the error list's name for the event's default sound, both
  // defer to the event, so a sound chosen on this terminal wins over them.
  if (tipo.isEmpty() || tipo == QLatin1String("erro_beep_duplo")) {
    tocarEvento(QStringLiteral("prod_nao_encontrado"));
    return;
  }
  tocarPerfil(tipo, 1.0, true);
}

// Returns the absolute path of the first candidate that is an existing file, or an empty string.
// Order is priority: the folder set by definirPastaSons comes first, then paths relative to the
// working directory, then those near the executable.
QString PdvSoundService::encontrarArquivoWav(const QString& nome) const {
  if (nome.isEmpty()) return {};
  QStringList candidatos;
  if (!pastaSons_.isEmpty()) candidatos << pastaSons_ + QLatin1Char('/') + nome;
  candidatos << QStringLiteral("assets/sounds/") + nome
             << QDir::currentPath() + QStringLiteral("/assets/sounds/") + nome;
  // applicationDirPath needs a live application object, so without one the executable's folders
  // are left out of the search.
  if (QCoreApplication::instance()) {
    const QString exe = QCoreApplication::applicationDirPath();
    candidatos << exe + QStringLiteral("/data/assets/sounds/") + nome << exe + QStringLiteral("/assets/sounds/") + nome
               << exe + QStringLiteral("/../../../../assets/sounds/") + nome;
  }
  candidatos << QStringLiteral("assets/") + nome;
  for (const QString& c : candidatos)
    if (QFileInfo(c).isFile()) return QFileInfo(c).absoluteFilePath();
  return {};
}

// Expects a normalised id, since both the cache key and the profile lookup use it as given. The
// callers that play sounds have already filtered out silence.
QByteArray PdvSoundService::bufferDe(const QString& somNormalizado, double volume) {
  // The volume is rounded to a tenth for the key only: "tom_invertido" at 0.72 gives
  // "tom_invertido_7". This bounds the cache to eleven images per sound for volumes from 0 to 1.
  const QString chave = somNormalizado + QLatin1Char('_') + QString::number(std::llround(volume * 10));
  // Entries are never dropped, so a folder passed to definirPastaSons affects only sounds and
  // volumes not built yet. Set it before the first sound or prepararSaida.
  if (auto it = cache_.constFind(chave); it != cache_.constEnd()) return *it;
  const PdvSoundProfile& p = perfil(somNormalizado);
  QByteArray bytes;
  if (const QString caminho = encontrarArquivoWav(p.arquivo); !caminho.isEmpty()) {
    QFile f(caminho);
    // an unreadable or truncated file falls back to the tone
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    // 44 bytes is the length of the canonical PCM WAV header, so a file of that size or less holds
    // no samples to scale.
    if (bytes.size() > 44)
      bytes = PdvWav::aplicarVolumeWav(bytes, volume);
    else
      bytes.clear();
  }
  // Reached for a missing file, one that could not be used, or an empty result from the scaling,
  // so a lost asset still produces a sound.
  if (bytes.isEmpty()) bytes = PdvWav::gerarWavSintetizado(somNormalizado, volume);
  cache_.insert(chave, bytes);
  return bytes;
}

// Only the fields set in alteracao change, in memory and in the store. An untouched field gets no
// key, which matters because tocarErroLeitura treats the presence of a key as a choice.
void PdvSoundService::salvarConfiguracaoEvento(const QString& eventoId, const Alteracao& alteracao) {
  const int i = indiceDe(eventoId);
  if (i < 0) return;
  PdvSoundEventConfig& e = eventos_[i];
  if (alteracao.ativo) e.ativo = *alteracao.ativo;
  if (alteracao.somId) e.somId = *alteracao.somId;
  if (alteracao.volume) e.volume = std::clamp(*alteracao.volume, 0.0, 1.0);
  // Copied before the signal because a slot may call back into the service. recarregar, for
  // instance, replaces eventos_ and would leave the reference e dangling, whereas the copy still
  // holds the values to write.
  const PdvSoundEventConfig copia = e;
  // Sent before the write, so slots should read the new values from the getters, not from
  // QSettings.
  emit changed();
  QSettings prefs;
  // the in-memory change stays either way; status() is not trusted (it reports failures that
  // did not happen on some set-ups), the store's own writability is
  if (!prefs.isWritable()) {
    Log::error(QStringLiteral("[PdvSoundService] Erro ao salvar configuração do evento ") + eventoId +
               QStringLiteral(": preferências somente leitura"));
    return;
  }
  if (alteracao.ativo) prefs.setValue(chaveEvento(eventoId, "ativo"), copia.ativo);
  if (alteracao.somId) prefs.setValue(chaveEvento(eventoId, "som"), copia.somId);
  if (alteracao.volume) prefs.setValue(chaveEvento(eventoId, "vol"), copia.volume);
  // Pushes the values to permanent storage now instead of leaving it to QSettings' own later
  // flush.
  prefs.sync();
}

void PdvSoundService::salvarSonsAtivos(bool ativos) {
  sonsAtivos_ = ativos;
  emit changed();
  QSettings prefs;
  prefs.setValue(kChaveAtivos, ativos);
}

// Clamps before storing, so 1.4 is kept as 1.0 both in memory and in the preferences. Cached
// images need no clearing, as the volume is part of their key.
void PdvSoundService::salvarVolumeGlobal(double volume) {
  volumeGlobal_ = std::clamp(volume, 0.0, 1.0);
  emit changed();
  QSettings prefs;
  prefs.setValue(kChaveVolume, volumeGlobal_);
}

QString PdvSoundService::confirmarGravacao() const {
  QSettings prefs;
  // Writes out pending changes and picks up those made by other processes, so the comparison below
  // runs against the store's current content.
  prefs.sync();
  const QString falha = QStringLiteral("Não foi possível gravar os avisos sonoros nas preferências deste computador.");
  // as in the writes: status() reports failures that did not happen on some set-ups, the
  // store's writability does not
  if (!prefs.isWritable()) return falha;
  // every value stored must be the one in use (an absent key is the default in use)
  auto difere = [&prefs](const QString& chave, const QVariant& emUso) {
    if (!prefs.contains(chave)) return false;
    const QVariant v = prefs.value(chave);
    // Reals are compared with a small tolerance because a value stored as text may come back with
    // a tiny rounding difference. The type of the value in use picks the comparison, since the
    // stored one may come back as text.
    if (emUso.typeId() == QMetaType::Double) return std::abs(v.toDouble() - emUso.toDouble()) > 1e-9;
    if (emUso.typeId() == QMetaType::Bool) return v.toBool() != emUso.toBool();
    return v.toString() != emUso.toString();
  };
  if (difere(kChaveAtivos, sonsAtivos_) || difere(kChaveVolume, volumeGlobal_)) return falha;
  // Sounds are compared after normalisation, so a stored "scanner_zebra" matches
  // "bip_simples_curto" in use. The first difference ends the check.
  for (const PdvSoundEventConfig& e : eventos_)
    if (difere(chaveEvento(e.id, "ativo"), e.ativo) || difere(chaveEvento(e.id, "vol"), e.volume) ||
        (prefs.contains(chaveEvento(e.id, "som")) &&
         normalizarTipo(prefs.value(chaveEvento(e.id, "som")).toString()) != normalizarTipo(e.somId)))
      return falha;
  return {};
}

// Resets memory first and announces it once, after the whole list is consistent, then clears the
// store.
void PdvSoundService::restaurarPadroes() {
  sonsAtivos_ = true;
  volumeGlobal_ = 1.0;
  for (PdvSoundEventConfig& e : eventos_) {
    e.ativo = true;
    e.somId = e.somPadrao;
    e.volume = 1.0;
  }
  emit changed();
  // Keys are removed rather than overwritten with defaults. tocarErroLeitura takes an existing
  // "som" or "ativo" key as this terminal's own choice, so writing defaults would make a disabled
  // alert sound again; confirmarGravacao accepts absent keys as matching.
  QSettings prefs;
  prefs.remove(kChaveAtivos);
  prefs.remove(kChaveVolume);
  for (const PdvSoundEventConfig& e : eventos_) {
    prefs.remove(chaveEvento(e.id, "ativo"));
    prefs.remove(chaveEvento(e.id, "som"));
    prefs.remove(chaveEvento(e.id, "vol"));
  }
}
