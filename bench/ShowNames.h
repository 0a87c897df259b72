#pragma once
// Show names as users follow them: 5,000 of two to eight common characters,
// some with a season number, one of them "红楼梦" (the search benchmarks'
// keyword), always the same for a seed.

#include <QString>
#include <random>
#include <vector>

namespace zefo::bench {

inline constexpr int kEntries = 5000;

// Common characters of show titles.
inline const char kCommon[] =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么"
    "心"
    "多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分"
    "将外"
    "但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被"
    "走电"
    "四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九"
    "笑性"
    "通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任"
    "至清"
    "物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管"
    "夫连"
    "远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻"
    "程告"
    "江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则"
    "首单"
    "楼梦龙凤侠剑仙魔传奇记录游戏宫殿春秋夏冬雪云雨星辰恋歌舞";

inline QString RandomName(std::mt19937& rng) {
  static const QString chars = QString::fromUtf8(kCommon);
  std::uniform_int_distribution<int> length(2, 8);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(chars.size()) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  QString name;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) name += chars.at(pick(rng));
  const int extra = percent(rng);
  if (extra < 20)
    name += QString::number(1 + extra % 5);  // a season number
  else if (extra < 25)
    name += QString::fromUtf8("第二季");
  return name;
}

inline std::vector<QString> Names() {
  std::mt19937 rng(42);
  std::vector<QString> names;
  for (int i = 0; i < kEntries; ++i) names.push_back(RandomName(rng));
  names[kEntries / 2] = QString::fromUtf8("红楼梦");
  return names;
}

}  // namespace zefo::bench
