/*
 * Writes the demo world's longer texts into a Message using only colour changes and escaped text.
 * Each public function leaves the colour reset at its end, so anything appended afterwards starts
 * in the default colour. motd chains the welcome line, the colour chart and the news, with blank
 * lines between them.
 */
#include "texts.h"

#include <iterator>
#include <string>

namespace demo {

namespace {

void heading(Message& out, std::string_view title) {
  out.colour(Colour::yellow, true).line(title).reset();
}

// Pads to a column so the chart's words line up.
void cell(Message& out, std::string_view word, std::size_t width) {
  out.text(word);
  if (word.size() < width) out.text(std::string(width - word.size(), ' '));
}

}  // namespace

void colour_chart(Message& out) {
  heading(out, "The colours, dim, normal and bright:");
  for (Intensity in : {Intensity::dim, Intensity::normal, Intensity::bright}) {
    // Resetting first draws the indent and the intensity label in the default colour instead of
    // the previous row's last colour.
    out.reset().text("  ");
    cell(out, intensity_name(in), 8);
    for (Colour c : all_colours) {
      out.colour(c, in);
      cell(out, colour_name(c), 8);
    }
    // The last cell shows the colour a plain reset leaves, in this row's intensity. It is reset
    // before the line ends.
    out.default_colour(in).text("default").reset().nl();
  }
}

void news(Message& out) {
  heading(out, "News from the town crier:");
  out.colour(Colour::white).text("  The notice board is on the web now: ");
  out.colour(Colour::cyan, true).text("www.varnholm.example/news").nl();
  out.colour(Colour::white).text("  Talk to other players at ");
  out.colour(Colour::cyan, true).text("http://varnholm.example/forum").nl();
  out.colour(Colour::white).text("  Lost on the moors?  Every area has a map ");
  out.text("(see ").colour(Colour::cyan, true).text("www.varnholm.example/maps");
  out.colour(Colour::white).text(")").nl();
  out.text("  The rules have changed; please read ");
  out.colour(Colour::cyan, true).text("www.varnholm.example/rules");
  out.colour(Colour::white).text(".").nl();
  out.text("  Quest guides are at ").colour(Colour::cyan, true).text("https://varnholm.example/quests?bk");
  out.colour(Colour::white).text(", spoilers and all.").nl();
  out.text("  Mail the keepers of the world at ");
  out.colour(Colour::green, true).text("admin@varnholm.example");
  out.colour(Colour::white).text(" (an address, not a web page).").reset().nl();
}

void motd(Message& out, std::string_view welcome) {
  out.colour(Colour::magenta, true).line(welcome).reset().nl();
  colour_chart(out);
  out.nl();
  news(out);
  out.nl();
}

void numbered_lines(Message& out, int count) {
  static constexpr std::string_view verses[] = {
      "The crows count the guard, the guard counts the crows.",
      "A cart rattles over the cobbles of the market square.",
      "Somewhere below the wharf, a barrel of herring shifts.",
      "The anvil in the smithy rings with nobody near it.",
      "Rain drums on the watchtower roof and runs down the ladder.",
      "A carp rises in the temple pond and sinks again.",
      "The baker's cat turns over on the warm sill.",
  };
  const std::string total = std::to_string(count);
  // A count of zero or less writes nothing but the closing reset.
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, total.size() - number.size(), ' ');
    out.colour(Colour::white, Intensity::dim).text("Line ").text(number).text("/").text(total);
    out.text("  ");
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // Both tables have seven entries, so verse k%7 always appears in colour k%7. Every tenth line
    // is drawn bright.
    out.colour(all_colours[k % std::size(all_colours)], i % 10 == 0);
    out.line(verses[k % std::size(verses)]);
  }
  out.reset();
}

void help_extras(Message& out) {
  heading(out, "Walking");
  // Each "\n" inside the text goes out as "\r\n" through the text escaping, so one line() call
  // writes a whole paragraph. nl() then adds a blank line.
  out.colour(Colour::white)
      .line("  The numeric keypad walks the eight compass directions; + and - climb up\n"
            "  and down, and 5 scans the rooms around you.  The lanes of the market\n"
            "  square go every way, and a ladder leads up to the watchtower.")
      .nl();
  heading(out, "Keys");
  out.colour(Colour::white)
      .line("  F1 to F12 trigger the aliases f01 to f12 (with Shift sf01.., with\n"
            "  Control cf01..).  Control D sends a break and Control \\ an abort.")
      .nl();
  heading(out, "Things to try");
  out.colour(Colour::white)
      .line("  colours    every colour in all three intensities\n"
            "  news       web addresses to click\n"
            "  scroll     150 numbered lines to scroll back through ('scroll 500' for more)\n"
            "  flash      a colour flash; 'lightning' or the watchtower for a two-part one\n"
            "  config     switch a client feature, e.g. 'config automap flash'\n"
            "  event      send any event, e.g. 'event colorflash 000040 000000 20'")
      .reset();
}

}  // namespace demo
