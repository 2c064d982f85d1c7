#pragma once
// How qarvel-cli talks to the person at the terminal: the running step on standard error (one
// line that redraws on a terminal, plain lines into a file or a pipe), questions asked without
// echo, and whether verdicts may be coloured.

#include <cstdio>
#include <string>

namespace qarvel::cli {

class Progress {
  public:
    // out: where progress goes (standard error); its being a terminal that can redraw a line
    // (TERM not "dumb") decides the form. The redrawn line is cut to the terminal's width,
    // asked at every redraw, so that a narrow or narrowed terminal keeps no half lines.
    explicit Progress(std::FILE* out);
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Step(const std::string& text);
    // A wait counted down in whole seconds: on a terminal every second, else every
    // kPlainCountdownEvery seconds and the first.
    void Countdown(const std::string& text, int secondsLeft);
    // Removes the running line, before anything else is written to the terminal.
    void Clear();
    // Whether the running line redraws in place (a terminal that can), or goes line by line.
    bool Redraws() const { return m_terminal; }

    static constexpr int kPlainCountdownEvery = 5;

  private:
    // tail stays whole where the line is cut (a countdown's seconds).
    void Show(const std::string& line, const std::string& tail = {});

    std::FILE* m_out;
    bool m_terminal;
    bool m_lineShown = false;
    std::string m_stepText;
    std::string m_countdownText;
    int m_lastSecond = -1;
};

// The terminal's width in columns; 0 when out is no terminal or does not tell.
std::size_t TerminalColumns(std::FILE* out);

// Asks on the controlling terminal with echo off; false when there is none or input ended.
bool AskHidden(const std::string& prompt, std::string& answer);
bool HasTerminal();

// Whether to colour what goes to out: a terminal, NO_COLOR unset or empty, TERM not "dumb".
bool UseColour(std::FILE* out);
// A terminal that cannot move its cursor: TERM is "dumb".
bool IsDumbTerminal();

}  // namespace qarvel::cli
