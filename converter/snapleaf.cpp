// snapleaf.cpp - placeholder until the converter lands.
#include "folium.h"

int main() { return 1; }
