/*
 * Turns fixed arrays of text, one row per message and one column per language, into a two-level
 * map that is searched by message key and then by language code. The map is built once, on the
 * first call that needs it, and is handed out by const reference from then on. A row carries no
 * language names: its texts are matched to the codes of languageCodes() by position alone, so the
 * two orders must agree. A lookup reads the shared `language` at the moment of the call, so that
 * has to be settled before any text is fetched. One message contains a build setting, so its key
 * and its texts are put together while the map is built.
 */
#include "text/translations.h"

#include <array>
#include <cstddef>

#include "buildconfig.h"
#include "text/language.h"

namespace text {
namespace {

// This must equal the length of the list in languageCodes(), but the compiler checks it against
// the rows alone, and just in one direction. A row with 19 texts does not compile, while one with
// 17 does and gets a null pointer in its last column, from which built() would then make a
// std::string, which is undefined behaviour. A new language therefore needs this number, the code
// list, every message row and fullCredits changed together.
constexpr std::size_t columnCount = 18;
using Row = std::array<const char*, columnCount>;

// Columns: en, es, fr, it, ru, ja, ko, zh-Hant, zh-Hans, de, sv, nb, fi, da, pt, pt-PT, ar, nl.
struct Message {
  // The string callers pass to tr(), matched byte for byte. In the rows below it is the same as
  // the English text, but the English shown comes from texts[0]. The wording can thus change there
  // while the key, and with it the callers, stays as it is.
  const char* key;
  // Position is the only link to a language: in the "Save" row index 10 is "Spara", and index 10
  // of languageCodes() is "sv". Two texts swapped here compile and show up under each other's
  // language.
  Row texts;
};

// The pt column is Brazilian Portuguese (pt-BR devices land there); pt-PT is European.
const Message messages[] = {
    // The rating alert.
    {"Enjoying Velmora?",
     {"Enjoying Velmora?", "¿Te gusta Velmora?", "Vous aimez Velmora ?", "Ti piace Velmora?",
      "Вам нравится Velmora?", "Velmoraを楽しんでいますか？", "Velmora가 마음에 드시나요?",
      "喜歡 Velmora 嗎？", "喜欢 Velmora 吗？", "Gefällt dir Velmora?", "Gillar du Velmora?",
      "Liker du Velmora?", "Pidätkö Velmorasta?", "Kan du lide Velmora?", "Está gostando do Velmora?",
      "Está a gostar do Velmora?", "هل تستمتع بـ Velmora؟", "Vind je Velmora leuk?"}},
    {"Please support us and encourage continued updates by rating it on the app store",
     {"Please support us and encourage continued updates by rating it on the app store",
      "Apóyanos y anímanos a seguir actualizando la app valorándola en la tienda de aplicaciones",
      "Soutenez-nous et encouragez de nouvelles mises à jour en notant l'application sur la boutique",
      "Sostienici e incoraggia nuovi aggiornamenti valutando l'app nello store",
      "Поддержите нас и помогите выходу новых обновлений: оцените приложение в магазине",
      "アプリストアで評価して、これからのアップデートを応援してください",
      "앱 스토어에서 평가를 남겨 주시면 앞으로의 업데이트에 큰 힘이 됩니다",
      "歡迎到應用程式商店為我們評分，支持我們持續更新", "欢迎到应用商店为我们评分，支持我们持续更新",
      "Unterstütze uns und sorge für weitere Updates, indem du die App im Store bewertest",
      "Stöd oss och uppmuntra fler uppdateringar genom att betygsätta appen i appbutiken",
      "Støtt oss og oppmuntre til flere oppdateringer ved å vurdere appen i appbutikken",
      "Tue meitä ja kannusta uusiin päivityksiin arvioimalla sovellus sovelluskaupassa",
      "Støt os og giv os lyst til flere opdateringer ved at bedømme appen i appbutikken",
      "Apoie a gente e incentive novas atualizações avaliando o app na loja de aplicativos",
      "Apoie-nos e incentive novas atualizações avaliando a aplicação na loja de aplicações",
      "ادعمنا وشجّعنا على مواصلة التحديثات بتقييم التطبيق في متجر التطبيقات",
      "Steun ons en moedig nieuwe updates aan door de app te beoordelen in de appwinkel"}},
    {"Rate This App",
     {"Rate This App", "Valorar la app", "Noter l'application", "Valuta l'app", "Оценить приложение",
      "このアプリを評価する", "앱 평가하기", "為這個 App 評分", "为这款应用评分", "App bewerten",
      "Betygsätt appen", "Vurder appen", "Arvioi sovellus", "Bedøm appen", "Avaliar o app",
      "Avaliar a aplicação", "قيّم التطبيق", "Beoordeel deze app"}},
    {"Remind Me Later",
     {"Remind Me Later", "Recordármelo más tarde", "Me le rappeler plus tard", "Ricordamelo più tardi",
      "Напомнить позже", "あとで通知する", "나중에 알림", "稍後提醒我", "稍后提醒我", "Später erinnern",
      "Påminn mig senare", "Minn meg på senere", "Muistuta myöhemmin", "Påmind mig senere",
      "Lembrar mais tarde", "Lembrar mais tarde", "ذكّرني لاحقًا", "Herinner me later"}},
    {"No, Thanks",
     {"No, Thanks", "No, gracias", "Non merci", "No, grazie", "Нет, спасибо", "いいえ、結構です",
      "괜찮습니다", "不用了，謝謝", "不用了，谢谢", "Nein, danke", "Nej tack", "Nei takk", "Ei kiitos",
      "Nej tak", "Não, obrigado", "Não, obrigado", "لا، شكرًا", "Nee, bedankt"}},

    // The title screen.
    {"Parents",
     {"Parents", "Padres", "Parents", "Genitori", "Родителям", "保護者", "부모님", "家長", "家长", "Eltern",
      "Föräldrar", "Foreldre", "Vanhemmille", "Forældre", "Pais", "Pais", "للوالدين", "Ouders"}},
    {"Hold for 3 seconds",
     {"Hold for 3 seconds", "Mantén 3 segundos", "Maintenez 3 secondes", "Premi per 3 secondi",
      "Держите 3 секунды", "3秒間長押し", "3초 동안 길게 누르세요", "按住 3 秒", "按住 3 秒",
      "3 Sekunden halten", "Håll in i 3 sekunder", "Hold inne i 3 sekunder", "Paina 3 sekuntia",
      "Hold nede i 3 sekunder", "Segure por 3 segundos", "Mantenha premido 3 segundos",
      "اضغط مطولا لمدة 3 ثوان", "Houd 3 seconden vast"}},
    // Short: the hint stands on the banner between its close button and its picture.
    {"Hold to remove notices",
     {"Hold to remove notices", "Mantén para quitarlos", "Maintenez pour retirer",
      "Tieni premuto per levarli", "Держите, чтобы убрать", "長押しで消す", "길게 눌러 알림 없애기",
      "按住即可移除通知", "按住即可移除通知", "Halten zum Entfernen", "Håll in för att ta bort",
      "Hold inne for å fjerne", "Pidä painettuna: poista", "Hold nede for at fjerne", "Segure para remover",
      "Mantenha premido para remover os avisos", "اضغط مطولا للإزالة", "Houd vast om te sluiten"}},
    // Brazilians say "puzzle" too; "quebra-cabeça" is wider than the room under the button.
    {"Puzzle",
     {"Puzzle", "Puzle", "Puzzle", "Puzzle", "Пазл", "パズル", "퍼즐", "拼圖", "拼图", "Puzzle", "Pussel",
      "Puslespill", "Palapeli", "Puslespil", "Puzzle", "Puzzle", "الأحجية", "Puzzel"}},
    {"Settings",
     {"Settings", "Ajustes", "Réglages", "Opzioni", "Настройки", "設定", "설정", "設定", "设定", "Optionen",
      "Inställningar", "Innstillinger", "Asetukset", "Indstillinger", "Ajustes", "Definições", "الإعدادات",
      "Instellingen"}},
    {"Save",
     {"Save", "Guardar", "Enregistrer", "Salva", "Сохранить", "保存", "저장", "儲存", "保存", "Speichern",
      "Spara", "Lagre", "Tallenna", "Gem", "Salvar", "Guardar", "حفظ", "Opslaan"}},
    {"Pieces",
     {"Pieces", "Piezas", "Pièces", "Pezzi", "Детали", "ピース", "조각", "片數", "片数", "Teile", "Bitar",
      "Brikker", "Palat", "Brikker", "Peças", "Peças", "القطع", "Stukjes"}},
    {"Background:",
     {"Background:", "Fondo:", "Fond :", "Sfondo:", "Фон:", "背景：", "배경:", "背景：", "背景：",
      "Hintergrund:", "Visa bild:", "Bakgrunn:", "Tausta:", "Vis billede:", "Fundo:", "Fundo:", "خلفية:",
      "Voorbeeld:"}},
    {"Outline:",
     {"Outline:", "Contorno:", "Contours :", "Contorni:", "Контур:", "輪郭：", "윤곽선:", "輪廓：", "轮廓：",
      "Umrisse:", "Konturer:", "Omriss:", "Reunat:", "Omrids:", "Contorno:", "Contorno:", "حدود:",
      "Omtrek:"}},
    {"On",
     {"On", "Sí", "Oui", "Sì", "Вкл", "オン", "켬", "開", "开", "An", "På", "På", "Päällä", "Til", "Sim",
      "Sim", "تشغيل", "Aan"}},
    {"Off",
     {"Off", "No", "Non", "No", "Выкл", "オフ", "끔", "關", "关", "Aus", "Av", "Av", "Pois", "Fra", "Não",
      "Não", "إيقاف", "Uit"}},

    // The credits screen.
    {"More apps from Halvenor",
     {"More apps from Halvenor", "Más apps de Halvenor", "Plus d'applis de Halvenor", "Altre app di Halvenor",
      "Другие приложения Halvenor", "Halvenorのほかのアプリ", "Halvenor의 다른 앱", "更多 Halvenor 的 App",
      "更多 Halvenor 的应用", "Weitere Apps von Halvenor", "Fler appar från Halvenor",
      "Flere apper fra Halvenor", "Lisää Halvenorin sovelluksia", "Flere apps fra Halvenor",
      "Mais apps da Halvenor", "Mais aplicações da Halvenor", "المزيد من تطبيقات Halvenor",
      "Meer apps van Halvenor"}},
    {"More art from Sorelind",
     {"More art from Sorelind", "Más arte de Sorelind", "Plus d'illustrations de Sorelind",
      "Altre illustrazioni di Sorelind", "Другие работы Sorelind", "Sorelindのほかの作品",
      "Sorelind의 다른 작품", "更多 Sorelind 的作品", "更多 Sorelind 的作品", "Mehr Kunst von Sorelind",
      "Mer konst av Sorelind", "Mer kunst fra Sorelind", "Lisää Sorelindin taidetta",
      "Mere kunst fra Sorelind", "Mais arte de Sorelind", "Mais arte de Sorelind",
      "المزيد من أعمال Sorelind الفنية", "Meer kunst van Sorelind"}},
    {"Please Rate this App",
     {"Please Rate this App", "Valora esta app, por favor", "Notez cette application",
      "Valuta questa app, per favore", "Пожалуйста, оцените приложение", "アプリの評価をお願いします",
      "앱을 평가해 주세요", "請為這個 App 評分", "请为这款应用评分", "Bitte bewerte diese App",
      "Betygsätt gärna appen", "Vurder gjerne appen", "Arvioithan sovelluksen", "Bedøm gerne appen",
      "Avalie este app, por favor", "Avalie esta aplicação, por favor", "يُرجى تقييم التطبيق",
      "Beoordeel deze app alsjeblieft"}},
    {"Visit our website for support or suggestions",
     {"Visit our website for support or suggestions", "Ayuda y sugerencias en nuestra web",
      "Aide et suggestions sur notre site", "Visita il nostro sito per assistenza o suggerimenti",
      "Помощь и предложения на нашем сайте", "サポートやご意見はウェブサイトへ",
      "지원 및 제안은 웹사이트를 방문해 주세요", "如需協助或提供建議，請造訪我們的網站",
      "如需帮助或提出建议，请访问我们的网站", "Hilfe und Vorschläge auf unserer Website",
      "Besök vår webbplats för support eller förslag", "Besøk nettstedet vårt for hjelp eller forslag",
      "Tukea ja palautetta verkkosivuillamme", "Besøg vores websted for hjælp eller forslag",
      "Visite nosso site para suporte ou sugestões", "Visite o nosso site para apoio ou sugestões",
      "تفضّل بزيارة موقعنا للدعم أو الاقتراحات", "Bezoek onze website voor hulp of suggesties"}},
    {"Produced by Halvenor",
     {"Produced by Halvenor", "Producido por Halvenor", "Produit par Halvenor", "Prodotto da Halvenor",
      "Производство: Halvenor", "制作：Halvenor", "제작: Halvenor", "製作：Halvenor", "制作：Halvenor",
      "Produziert von Halvenor", "Producerad av Halvenor", "Produsert av Halvenor", "Tuottaja: Halvenor",
      "Produceret af Halvenor", "Produzido por Halvenor", "Produzido por Halvenor", "إنتاج Halvenor",
      "Geproduceerd door Halvenor"}},
    {"Illustrated by Sorelind",
     {"Illustrated by Sorelind", "Ilustrado por Sorelind", "Illustré par Sorelind", "Illustrato da Sorelind",
      "Иллюстрации: Sorelind", "イラスト：Sorelind", "일러스트: Sorelind", "插畫：Sorelind", "插画：Sorelind",
      "Illustriert von Sorelind", "Illustrerad av Sorelind", "Illustrert av Sorelind", "Kuvitus: Sorelind",
      "Illustreret af Sorelind", "Ilustrado por Sorelind", "Ilustrado por Sorelind", "رسوم Sorelind",
      "Geïllustreerd door Sorelind"}},
};

// The full-credits line, around the address where the credits are published ("@").
const Row fullCredits = {"Full credits at @",        "Créditos completos en @",
                         "Tous les crédits sur @",   "Riconoscimenti completi su @",
                         "Полные титры: @",          "クレジット全文：@",
                         "전체 크레딧: @",           "完整製作名單：@",
                         "完整制作名单：@",          "Alle Mitwirkenden unter @",
                         "Alla medverkande på @",    "Alle medvirkende på @",
                         "Kaikki tekijät: @",        "Alle medvirkende på @",
                         "Créditos completos em @",  "Créditos completos em @",
                         "قائمة المساهمين كاملة: @", "Alle credits op @"};

// Works on a copy of the form, since the forms are constant literals. The mark lets each language
// put the address where its own word order wants it.
std::string withAddress(const char* form) {
  std::string out(form);
  // Searching by byte is enough for the non-Latin forms too, because in UTF-8 the byte of '@'
  // never occurs inside a longer character. In "Full credits at @" the mark is found at index 16.
  const auto at = out.find('@');
  // Each form needs its '@': without one, `at` is npos and replace() throws std::out_of_range. The
  // search is not repeated, so a second '@' in a form, or one within the address itself, is left
  // as it stands.
  out.replace(at, 1, VELMORA_CREDITS_ADDRESS);
  return out;
}

// The two members are filled side by side by built() and are not changed afterwards, which is why
// references into them can be given out freely.
struct Built {
  Table table;
  // Keys in the order they were added. The map sorts its keys and so loses that order, which
  // fullCreditsKey() depends on.
  std::vector<std::string> keys;
};

// The single source behind translations(), tr() and fullCreditsKey(). Whichever is called first
// pays for the building.
const Built& built() {
  // A local static is initialised once, even if several threads arrive together, and not before
  // the first call. Nothing run inside this lambda may call tr(), translations() or
  // fullCreditsKey(), as that would re-enter the unfinished initialisation, which is undefined.
  static const Built b = [] {
    Built out;
    const auto& codes = languageCodes();
    // `textOf` maps a column index to a finished string, so plain rows and the rows that need the
    // address filled in share the same loop.
    auto add = [&](const std::string& key, const auto& textOf) {
      Entry entry;
      // Here position becomes name: column c is stored under codes[c]. The index is not
      // bounds-checked, so a code list shorter than columnCount would be read past its end.
      for (std::size_t c = 0; c < columnCount; ++c) entry[codes[c]] = textOf(c);
      // A key that occurs twice keeps the texts of the later row, without any warning, though
      // `keys` then lists it twice.
      out.table[key] = std::move(entry);
      out.keys.push_back(key);
    };
    for (const auto& m : messages) add(m.key, [&](std::size_t c) { return std::string(m.texts[c]); });
    // This has to stay the last add(), because fullCreditsKey() takes the last key. The key is the
    // English form with the address already in it, so it changes with the build setting and
    // callers cannot write it as a literal.
    add(withAddress(fullCredits[0]), [](std::size_t c) { return withAddress(fullCredits[c]); });
    return out;
  }();
  return b;
}

}  // namespace

// Built apart from the table, so that built() can call it during its own initialisation.
const std::vector<std::string>& languageCodes() {
  // The order is that of the texts in each row. Inserting a code in the middle without moving the
  // texts would shift all later languages by one. A new code is simplest to add at the end, with a
  // text at the end of each row.
  static const std::vector<std::string> codes = {"en", "es",      "fr",      "it",    "ru", "ja",
                                                 "ko", "zh-Hant", "zh-Hans", "de",    "sv", "nb",
                                                 "fi", "da",      "pt",      "pt-PT", "ar", "nl"};
  return codes;
}

const Table& translations() {
  return built().table;
}

// Meant to be passed to tr(), which then gives the line in the current language with the address
// in place.
const std::string& fullCreditsKey() {
  // back() needs a non-empty list, which holds because built() adds the full-credits line
  // unconditionally.
  return built().keys.back();
}

// With `language` at "de", tr("Settings") finds the entry of that key and in it "Optionen". The
// result refers to a string in the table, so it stays valid, but it does not follow a later change
// of `language`: a text already on show has to be fetched again.
const std::string& tr(const std::string& key) {
  // Static because the function returns a reference, and a local string would be gone by the time
  // the caller read it.
  static const std::string none;
  const auto& table = translations();
  // The table is const, so the lookups use find(); operator[] would need a mutable map and would
  // insert an empty entry for each unknown key.
  const auto entry = table.find(key);
  if (entry == table.end()) return none;
  // The code must match a column exactly, with no fall-back to a related one. A bare "zh" finds
  // nothing, as the table has just "zh-Hant" and "zh-Hans", and neither does "pt-BR", whose column
  // is "pt".
  const auto text = entry->second.find(language);
  return text == entry->second.end() ? none : text->second;
}

}  // namespace text
